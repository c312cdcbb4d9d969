#pragma once
// Small songs and checks shared by the edit command tests.
#include <gtest/gtest.h>

#include <functional>
#include <memory>

#include "edit/gesture.h"
#include "state/app_state.h"
#include "support/project_equality.h"
#include "support/test_app.h"

namespace quivertane::test {

// Two instrument tracks and one audio track at 60 bpm and 1000 Hz (one frame = 1/1000 beat):
// track 0: clip 0 "A" at 8, length 4, one note 1..3 (key 60, velocity 0.7); clip 1 "B" empty at 0.
// track 1: clip 0 "C" at 0, length 4, notes 0..1 (62), 1.5..2 (64), 3..3.5 (65).
// track 2 (audio): clip 0 "Take" at 4, 1000 samples ramping 0..0.999.
inline Project edit_song() {
  Project p;
  p.bpm = 60;
  p.sample_rate = 1000;
  Track a = new_track("Keys", instruments::GRAND_PIANO, 0);
  a.clips.push_back(make_midi_clip("A", 8, 4, {{1, 2, 0.7f, 60}}));
  a.clips.push_back(make_midi_clip("B", 0, 4));
  Track b = new_track("Bass", instruments::SYNTH_BASS, 1);
  b.clips.push_back(make_midi_clip("C", 0, 4, {{0, 1, 0.5f, 62}, {1.5, 0.5, 0.6f, 64}, {3, 0.5, 0.8f, 65}}));
  Track c = new_track("Audio", AUDIO_TRACK, 2);
  AudioSamples ramp(1000);
  for (size_t i = 0; i < ramp.size(); ++i) ramp[i] = static_cast<float>(i) / 1000.0f;
  c.clips.push_back(make_audio_clip("Take", 4, make_audio_buffer(std::move(ramp))));
  p.tracks = {std::move(a), std::move(b), std::move(c)};
  return p;
}

inline std::unique_ptr<AppState> edit_app() { return make_test_app(edit_song()); }

// One frame of a continuous control (a knob) that writes nothing itself: the first frame of a
// pointer press takes the press's one undo snapshot.
inline void control_frame(AppState& app, GuiContext& ctx) { control_gesture(app, ctx, KnobPress{}, [] {}); }

// Runs a command that must be refused: no snapshot, no publish, no counter step, project unchanged.
inline void expect_refused(AppState& app, const std::function<void()>& command) {
  const Project before = app.project;
  const size_t undo_depth = app.undo_stack.size();
  const uint64_t generation = app.project_generation;
  const auto published = app.audio_output.engine->project;
  command();
  EXPECT_TRUE(projects_equal(app.project, before));
  EXPECT_EQ(app.undo_stack.size(), undo_depth);
  EXPECT_EQ(app.project_generation, generation);
  EXPECT_EQ(app.audio_output.engine->project, published);
}

// A changed command pushed exactly one snapshot (of `before`) and published the result.
inline void expect_one_snapshot(const AppState& app, size_t undo_depth_before, const Project& before) {
  ASSERT_EQ(app.undo_stack.size(), undo_depth_before + 1);
  EXPECT_TRUE(projects_equal(restore_project(app.undo_stack.back()), before));
  EXPECT_TRUE(plays(*app.audio_output.engine->project, app.project));
}

}  // namespace quivertane::test
