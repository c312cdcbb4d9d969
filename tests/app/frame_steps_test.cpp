/*
 * Tests for the per-frame steps that pass state between the app and its engine, MIDI input, tool
 * server and metronome. These steps read the engine's playhead and meter levels, decide whether a
 * repaint is needed, turn a loop in beats into sample frames, drain queued notes and tool requests
 * in order, import a dropped file and resync the metronome. Each test builds a fresh test app,
 * sets only the fields a step reads, runs the step and checks what it leaves behind.
 * CountingRepaint counts the step's repaint requests in `now` and `later`.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <limits>

#include "app/frame_steps.h"
#include "support/counting_repaint.h"
#include "support/test_app.h"

namespace quivertane {
namespace {

using test::CountingRepaint;

TEST(FrameSteps, EngineReadConvertsThePlayhead) {
  auto app = test::make_test_app(44100);
  {
    // The lock lives only in this block, so it is released before read_engine_state runs.
    std::lock_guard lock(app->audio_output.engine->mutex);
    app->audio_output.engine->position = 44100 * 3;  // 3 s at 100 bpm = 5 beats
    app->audio_output.engine->playing = true;
    app->audio_output.engine->renderer.levels = {0.5f, 0.0f, 0.25f};
  }
  read_engine_state(*app);
  EXPECT_TRUE(app->playing);
  EXPECT_DOUBLE_EQ(app->playhead, 5.0);
  EXPECT_EQ(app->meter_levels, (std::vector<float>{0.5f, 0.0f, 0.25f}));
}

TEST(FrameSteps, RepaintOnlyWhenSomethingMoves) {
  struct Case { bool stream; bool playing; std::vector<float> levels; bool key_held; bool repaint; };
  // Levels above 0.002 count as movement and 0.002 itself does not, as the first three rows show.
  // Without an engine stream, only a held key asks for a frame.
  const Case cases[] = {
      {true, false, {}, false, false},
      {true, false, {0.002f, 0.0f}, false, false},
      {true, false, {0.0021f}, false, true},
      {true, false, {0.0f}, true, true},  // a held key keeps frames coming
      {true, true, {}, false, true},
      // Without a stream nothing moves the playhead or the levels: "playing" is idle.
      {false, true, {}, false, false},
      {false, true, {0.5f}, false, false},
      {false, true, {}, true, true},
  };
  FakeAudioHost host;
  for (const Case& c : cases) {
    auto app = test::make_test_app();
    if (c.stream) test::attach_engine_stream(*app, host);
    app->playing = c.playing;
    app->meter_levels = c.levels;
    if (c.key_held) app->held_keys.insert(60);
    CountingRepaint r;
    request_repaint_unless_idle(*app, r);
    EXPECT_EQ(r.now > 0, c.repaint) << "stream " << c.stream << " playing " << c.playing << " held " << c.key_held;
  }
}

TEST(FrameSteps, LoopRegionInFrames) {
  // At 120 bpm a beat lasts 0.5 s, which is 22050 frames at 44100 Hz. Beats 2 and 6 therefore
  // become frames 44100 and 132300. An empty, reversed or disabled loop gives no region.
  EXPECT_EQ(loop_region_frames(true, 2, 6, 120, 44100), (std::pair<uint64_t, uint64_t>{44100, 132300}));
  EXPECT_FALSE(loop_region_frames(true, 4, 4, 120, 44100));   // empty
  EXPECT_FALSE(loop_region_frames(true, 6, 2, 120, 44100));   // reversed
  EXPECT_FALSE(loop_region_frames(false, 2, 6, 120, 44100));  // off
  // A start before beat 0 is clamped to frame 0.
  EXPECT_EQ(loop_region_frames(true, -1, 1, 120, 44100)->first, 0u);
  // An end too large for uint64_t saturates at its maximum instead of wrapping.
  EXPECT_EQ(loop_region_frames(true, 0, 1e300, 120, 44100)->second,
            std::numeric_limits<uint64_t>::max());
  EXPECT_FALSE(loop_region_frames(true, std::nan(""), 4, 120, 44100));

  auto app = test::make_test_app(44100);
  app->project.bpm = 120;
  // push_loop_region stores the same computed region in the engine. An empty loop clears the
  // engine's region.
  push_loop_region(*app, true, 2, 6);
  EXPECT_EQ(app->audio_output.engine->loop_samples, (std::pair<uint64_t, uint64_t>{44100, 132300}));
  push_loop_region(*app, true, 4, 4);
  EXPECT_FALSE(app->audio_output.engine->loop_samples.has_value());
}

TEST(FrameSteps, MidiEventsApplyInOrderWithTheVelocityFloor) {
  auto app = test::make_test_app();
  std::vector<std::string> calls;
  LiveNoteFns live;
  // The stub records next_velocity as it stands when note_on is called. This shows the drain sets
  // the velocity before each note-on.
  live.note_on = [&](AppState& a, uint8_t key) {
    calls.push_back("on " + std::to_string(key) + " @" + std::to_string(a.next_velocity));
  };
  live.note_off = [&](AppState&, uint8_t key) { calls.push_back("off " + std::to_string(key)); };
  const MidiEventSender& tx = app->midi_input.events_tx;
  // A velocity of 0.02 is raised to the 0.05 floor and 0.9 is kept. A NaN velocity also becomes
  // 0.05.
  tx.send(MidiNoteOn{60, 0.02f});
  tx.send(MidiNoteOn{64, 0.9f});
  tx.send(MidiNoteOff{60});
  tx.send(MidiNoteOn{67, std::nanf("")});
  drain_midi_input(*app, live);
  EXPECT_EQ(calls, (std::vector<std::string>{"on 60 @0.050000", "on 64 @0.900000", "off 60",
                                             "on 67 @0.050000"}));
  calls.clear();
  // Events are consumed by the first drain, so a second drain replays nothing.
  drain_midi_input(*app, live);  // nothing left
  EXPECT_TRUE(calls.empty());
}

TEST(FrameSteps, McpRequestsRunInArrivalOrderAndADroppedReplyIsIgnored) {
  auto app = test::make_test_app();
  auto [tx, rx] = make_channel<ToolRequest>();
  app->mcp_requests = std::make_shared<Receiver<ToolRequest>>(std::move(rx));
  auto [r1_tx, r1] = make_channel<ToolReply>();
  auto [r2_tx, r2] = make_channel<ToolReply>();
  auto [r3_tx, r3] = make_channel<ToolReply>();
  tx.send(ToolRequest{"first", Json::object(), r1_tx});
  tx.send(ToolRequest{"second", Json{{"n", 2}}, r2_tx});
  tx.send(ToolRequest{"third", Json::object(), r3_tx});
  { Receiver<ToolReply> gone = std::move(r2); }  // this caller stopped waiting
  std::vector<std::string> order;
  run_mcp_requests(*app, [&](AppState& a, const std::string& name, const Json& args) {
    order.push_back(name);
    a.status = name;  // tools act on the state like any command
    return ToolReply{Json{{"tool", name}, {"args", args}}};
  });
  EXPECT_EQ(order, (std::vector<std::string>{"first", "second", "third"}));
  // Requests ran in order, so the last tool's status stands.
  EXPECT_EQ(app->status, "third");
  auto a1 = r1.try_recv();
  ASSERT_TRUE(a1 && a1->ok());
  EXPECT_EQ(std::get<Json>(a1->result)["tool"], "first");
  auto a3 = r3.try_recv();
  ASSERT_TRUE(a3 && a3->ok());
  EXPECT_EQ(std::get<Json>(a3->result)["tool"], "third");

  // A closed request channel drains like an empty one and the keep-alive goes on.
  { Sender<ToolRequest> closed = std::move(tx); }
  order.clear();
  run_mcp_requests(*app, [&](AppState&, const std::string& n, const Json&) {
    order.push_back(n);
    return ToolReply{Json()};
  });
  EXPECT_TRUE(order.empty());
  CountingRepaint r;
  // The keep-alive depends on the request receiver being present, not on its sender. It still asks
  // for one `later` repaint.
  mcp_keep_alive(*app, r);
  EXPECT_EQ(r.later, 1);
}

// With no request receiver set, neither the handler nor the keep-alive runs.
TEST(FrameSteps, NoMcpServerNoDrainNoKeepAlive) {
  auto app = test::make_test_app();
  bool called = false;
  run_mcp_requests(*app, [&](AppState&, const std::string&, const Json&) {
    called = true;
    return ToolReply{Json()};
  });
  EXPECT_FALSE(called);
  CountingRepaint r;
  mcp_keep_alive(*app, r);
  EXPECT_EQ(r.later, 0);
}

TEST(FrameSteps, OnlyTheFirstDroppedFileWithAPathIsImported) {
  auto app = test::make_test_app();
  std::vector<std::filesystem::path> imported;
  const ImportFn import = [&](AppState&, const std::filesystem::path& p) { imported.push_back(p); };
  // Entries without a path are skipped, and only the first file with a path is imported. An empty
  // list, or one with only pathless entries, imports nothing.
  import_first_dropped_file(*app, {DroppedFile{}, DroppedFile{"/a.wav"}, DroppedFile{"/b.wav"}}, import);
  EXPECT_EQ(imported, (std::vector<std::filesystem::path>{"/a.wav"}));
  imported.clear();
  import_first_dropped_file(*app, {DroppedFile{}}, import);
  import_first_dropped_file(*app, {}, import);
  EXPECT_TRUE(imported.empty());
}

// The metronome's beat as the stream would write it back.
void stream_at(AppState& app, double beat) { app.metronome.shared->current_beat.store(beat); }

TEST(FrameSteps, MetronomeResyncsWhenFirstRunningForcedOrDriftingThreeFrames) {
  auto app = test::make_test_app();
  app->project.bpm = 120;
  MetronomeShared& s = *app->metronome.shared;
  app->metronome.enabled = true;
  app->playing = true;
  app->playhead = 4;
  // The first running frame resyncs at once: the generation becomes 1 and the target is the
  // playhead.
  sync_metronome(*app);  // first running frame: at once
  EXPECT_EQ(s.generation.load(), 1u);
  EXPECT_DOUBLE_EQ(s.resync_beat.load(), 4);
  EXPECT_TRUE(s.running.load());
  EXPECT_EQ(s.bpm.load(), 120);

  // At 120 bpm there are 2 beats a second, so 50 ms is 0.1 beat and 10 ms is 0.02 beat.
  const double beats_50ms = 0.05 * 2, beats_10ms = 0.01 * 2;
  stream_at(*app, 4 - beats_50ms);
  sync_metronome(*app);
  stream_at(*app, 4 - beats_50ms);
  sync_metronome(*app);
  stream_at(*app, 4 - beats_10ms);  // back within 45 ms: the count starts over
  sync_metronome(*app);
  EXPECT_EQ(s.generation.load(), 1u);
  EXPECT_EQ(app->metronome.drift_frames, 0u);
  for (int i = 0; i < 3; ++i) {
    stream_at(*app, 4 - beats_50ms);
    sync_metronome(*app);
  }
  // Three drifting frames in a row bump the generation and reset the drift count.
  EXPECT_EQ(s.generation.load(), 2u);  // on the third drifting frame
  EXPECT_EQ(app->metronome.drift_frames, 0u);

  // A forced resync bumps the generation even when the stream is on the beat, and the flag is
  // cleared.
  app->metronome.force_resync = true;
  stream_at(*app, 4);
  sync_metronome(*app);
  EXPECT_EQ(s.generation.load(), 3u);
  EXPECT_FALSE(app->metronome.force_resync);

  // Stopping clears ran_last_frame, so the next start counts as a first running frame again.
  app->playing = false;  // stopped: forget the run
  sync_metronome(*app);
  EXPECT_FALSE(app->metronome.ran_last_frame);
  EXPECT_FALSE(s.running.load());
}

TEST(FrameSteps, MetronomeLatencyShiftsTheTargetButNeverBeforeZero) {
  auto app = test::make_test_app();
  app->project.bpm = 120;
  app->metronome.enabled = true;
  app->playing = true;
  app->playhead = 1;
  app->metronome.latency_ms = 80;
  sync_metronome(*app);
  // At 120 bpm, 80 ms is 0.16 beat added to the playhead: 1 + 0.16 = 1.16.
  EXPECT_NEAR(app->metronome.shared->resync_beat.load(), 1.16, 1e-12);
  // Clearing ran_last_frame makes the next call a first running frame, which resyncs at once.
  app->metronome.ran_last_frame = false;
  app->metronome.latency_ms = -80;
  app->playhead = 0.1;
  sync_metronome(*app);
  // -80 ms gives 0.1 - 0.16 = -0.06 beat, which is clamped to 0.
  EXPECT_EQ(app->metronome.shared->resync_beat.load(), 0.0);
}

}  // namespace
}  // namespace quivertane
