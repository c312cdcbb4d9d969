#include <gtest/gtest.h>

#include "edit/edit_fixtures.h"
#include "edit/track_settings.h"
#include "edit/undo.h"

namespace quivertane {
namespace {

// One mix command for the assistant, the mixer page and the header: each form writes and
// publishes the same way and differs only in its undo steps and its clamping.
TEST(TrackMix, EachFormUndoesAndClampsAsItsCallerNeeds) {
  struct Case {
    const char* what;
    UndoStep undo;
    bool clamp;
    float volume, pan;
    size_t snapshots_for_two_calls, snapshots_for_nothing;
  } cases[] = {
      {"assistant", UndoStep::One, true, 1.0f, -1.0f, 2, 1},
      {"mixer page", UndoStep::OncePerGesture, false, 1.2f, -1.5f, 1, 0},
      {"header", UndoStep::None, false, 1.2f, -1.5f, 0, 0},
  };
  for (const Case& c : cases) {
    auto app = test::edit_app();
    GuiContext ctx;
    const TrackEdit how{c.undo, &ctx, c.clamp};
    TrackMixChange first, second;
    first.volume = 0.5;
    second.volume = 1.2;
    second.pan = -1.5;
    second.mute = true;
    ASSERT_TRUE(set_track_mix(*app, 1, first, how)) << c.what;
    ASSERT_TRUE(set_track_mix(*app, 1, second, how)) << c.what;
    const Track& t = app->project.tracks[1];
    EXPECT_EQ(t.volume, c.volume) << c.what;
    EXPECT_EQ(t.pan, c.pan) << c.what;
    EXPECT_TRUE(t.mute) << c.what;
    EXPECT_FALSE(t.solo) << c.what;
    EXPECT_EQ(app->undo_stack.size(), c.snapshots_for_two_calls) << c.what;
    EXPECT_EQ(app->audio_output.engine->project->tracks[1].volume, c.volume) << c.what;

    end_undo_gesture(ctx);
    const size_t before = app->undo_stack.size();
    EXPECT_TRUE(set_track_mix(*app, 1, {}, how)) << c.what;
    EXPECT_EQ(app->undo_stack.size() - before, c.snapshots_for_nothing) << c.what;

    test::expect_refused(*app, [&] { EXPECT_FALSE(set_track_mix(*app, 3, second, how)); });
    test::expect_refused(*app, [&] { EXPECT_FALSE(set_track_effects(*app, 3, EffectSettings{}, how)); });
  }
}

TEST(TrackEffectsCommand, OneSnapshotPerGestureFromTheMixerPage) {
  auto app = test::edit_app();
  GuiContext ctx;
  const EffectSettings start = app->project.tracks[0].effect_settings;
  EffectSettings s = start;
  for (int frame = 0; frame < 3; ++frame) {
    s.reverb.mix = 0.1f * static_cast<float>(frame + 1);
    ASSERT_TRUE(set_track_effects(*app, 0, s, {UndoStep::OncePerGesture, &ctx}));
  }
  EXPECT_EQ(app->undo_stack.size(), 1u);
  EXPECT_EQ(app->project.tracks[0].effect_settings, s);
  undo(*app);
  EXPECT_EQ(app->project.tracks[0].effect_settings, start);
}

}  // namespace
}  // namespace quivertane
