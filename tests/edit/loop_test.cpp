/*
 * Tests the loop range that lives in the GUI context's temp store, not in the project, and the two
 * commands that set it. load_loop_state reads the stored LoopState, and store_loop_state writes it
 * back. loop_range_text turns a beat range into the bar text that the commands' status lines
 * quote. Neither toggle_loop nor loop_selected_clip adds an undo entry.
 */
#include <gtest/gtest.h>

#include <limits>

#include "edit/clip_ops.h"
#include "edit/loop.h"
#include "support/test_app.h"

namespace quivertane {
namespace {

TEST(LoopState, AbsentOrWrongTypeReadsAsDefault) {
  GuiContext ctx;
  const LoopState d = load_loop_state(ctx);
  EXPECT_EQ(d.start, 0);
  EXPECT_EQ(d.end, 8);
  EXPECT_FALSE(d.enabled);
  // A double stored under the loop's id has the wrong type, so the load ignores it and returns a
  // default LoopState.
  ctx.temp.set<double>(LOOP_STATE_ID, 3.0);
  EXPECT_EQ(load_loop_state(ctx), LoopState{});
  LoopState s;
  s.start = 2;
  s.end = 6;
  s.enabled = true;
  store_loop_state(ctx, s);
  EXPECT_EQ(load_loop_state(ctx), s);
}

// The cases fit four beats to a bar. Start 6 falls in bar 2 and end 10 reaches into bar 3, while
// an end exactly on a bar line, such as 12, stays in bar 3. A NaN or negative start reads as bar
// 1, and an end at or before the start still shows the start bar.
TEST(LoopState, RangeText) {
  const double nan = std::numeric_limits<double>::quiet_NaN();
  const double inf = std::numeric_limits<double>::infinity();
  struct Case {
    double start, end;
    const char* text;
  } cases[] = {
      {0, 8, "bars 1-2"},   {6, 10, "bars 2-3"}, {0, 0.5, "bars 1-1"},
      {0, 0, "bars 1-1"},   {8, 12, "bars 3-3"}, {nan, 4, "bars 1-1"},
      {-4, -1, "bars 1-1"}, {4, inf, "bars 2-18446744073709551615"},
  };
  for (const Case& c : cases) EXPECT_EQ(loop_range_text(c.start, c.end), c.text) << c.start << ".." << c.end;
}

TEST(LoopCommands, ToggleTwiceRestoresTheState) {
  auto app = test::make_test_app();
  GuiContext ctx;
  toggle_loop(*app, ctx);
  // Turning the loop on keeps the default 0..8 range, which is bars 1-2.
  EXPECT_EQ(app->status, "Loop on (bars 1-2).");
  EXPECT_TRUE(load_loop_state(ctx).enabled);
  toggle_loop(*app, ctx);
  EXPECT_EQ(app->status, "Loop off.");
  EXPECT_EQ(load_loop_state(ctx), LoopState{});
  EXPECT_TRUE(app->undo_stack.empty());
}

TEST(LoopCommands, LoopSelectedClip) {
  Project p;
  p.bpm = 120;
  p.sample_rate = 44100;
  Track midi = new_track("Keys", instruments::GRAND_PIANO, 0);
  midi.clips.push_back(make_midi_clip("A", 8, 4));
  midi.clips.push_back(make_midi_clip("Short", 0, 0.75));
  p.tracks.push_back(std::move(midi));
  Track audio = new_track("Audio", AUDIO_TRACK, 1);
  // 88200 samples at 44100 Hz is 2 s, and at 120 bpm that is 4 beats, so the loop becomes 4..8.
  audio.clips.push_back(make_audio_clip("Take", 4, make_audio_buffer(AudioSamples(88200))));  // 2 s = 4 beats
  p.tracks.push_back(std::move(audio));
  auto app = test::make_test_app(std::move(p));
  GuiContext ctx;

  select_clip(*app, 0, 0);
  loop_selected_clip(*app, ctx);
  EXPECT_EQ(app->status, "Looping the selected clip (bars 3-3).");
  LoopState s = load_loop_state(ctx);
  EXPECT_EQ(s.start, 8);
  EXPECT_EQ(s.end, 12);
  EXPECT_TRUE(s.enabled);

  select_clip(*app, 1, 0);
  loop_selected_clip(*app, ctx);
  s = load_loop_state(ctx);
  EXPECT_EQ(s.start, 4);
  EXPECT_EQ(s.end, 8);

  // Refusals leave the loop as it is.
  for (Selection sel : {Selection::clip_at(0, 1), Selection::none(), Selection::clip_at(5, 0)}) {
    app->selection = sel;
    app->status.clear();
    loop_selected_clip(*app, ctx);
    EXPECT_EQ(app->status, "Select a clip to loop it.");
    EXPECT_EQ(load_loop_state(ctx), s);
  }
  EXPECT_TRUE(app->undo_stack.empty());
}

}  // namespace
}  // namespace quivertane
