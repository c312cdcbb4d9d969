/*
 * Tests notes played live from computer keys, MIDI input and the on-screen paths, and
 * quarter-second previews. They check the voices added to the engine's renderer, the set of held
 * keys, the pending notes of a recording, and the reset of the one-shot velocity. The fixture
 * reads voices under the engine mutex and renders blocks itself, so sound can be measured per
 * track without a running audio output.
 */
#include <gtest/gtest.h>

#include <cmath>

#include "edit/command.h"
#include "state/app_state.h"
#include "app/frame_steps.h"
#include "engine/live_notes.h"
#include "keyboard/live_notes.h"
#include "engine/renderer.h"
#include "engine/transport.h"
#include "midi_in/midi_input.h"
#include "record/recording.h"
#include "support/test_app.h"

namespace quivertane {
namespace {

struct LiveNotes : testing::Test {
  // Copies the voice list under the engine mutex, so assertions look at a stable snapshot.
  std::vector<Voice> voices() {
    std::lock_guard lock(app->audio_output.engine->mutex);
    const VoiceList& list = app->audio_output.engine->renderer.voices;
    return {list.begin(), list.end()};
  }
  // Renders `frames` of silence-but-voices and returns each track's energy.
  std::vector<double> render(size_t frames) {
    EngineShared& e = *app->audio_output.engine;
    std::lock_guard lock(e.mutex);
    std::vector<double> energy(e.project->tracks.size(), 0.0);
    // Renders in 512-frame blocks, so the frame count rounds up to whole blocks: 2048 gives four
    // blocks.
    for (size_t done = 0; done < frames; done += 512) {
      render_block(e.renderer, *e.project, 0, false, 512);
      // Energy is the sum of squared samples over both channels, added up after every block.
      for (size_t t = 0; t < energy.size(); ++t) {
        for (float s : e.renderer.track_left[t]) energy[t] += double(s) * s;
        for (float s : e.renderer.track_right[t]) energy[t] += double(s) * s;
      }
    }
    return energy;
  }
  std::unique_ptr<AppState> app = test::make_test_app();
};

// A live voice has gain 0.85, no start delay, and `UINT64_MAX` frames to release, so it sounds
// until a note-off.
TEST_F(LiveNotes, AHeldNoteSoundsOnTheCurrentTrack) {
  app->current_track = 1;
  live_note_on(*app, 45);
  const auto v = voices();
  ASSERT_EQ(v.size(), 1u);
  EXPECT_EQ(v[0].track, 1u);
  EXPECT_EQ(v[0].instrument, app->project.tracks[1].instrument);
  EXPECT_EQ(v[0].key, 45);
  EXPECT_EQ(v[0].gain, 0.85f);
  EXPECT_TRUE(v[0].live);
  EXPECT_EQ(v[0].start_delay, 0u);
  EXPECT_EQ(v[0].frames_to_release, UINT64_MAX);
  EXPECT_EQ(app->held_keys, (std::unordered_set<uint8_t>{45}));
  const auto energy = render(2048);
  EXPECT_GT(energy[1], 1.0);
  EXPECT_EQ(energy[0], 0.0);
}

// On an audio track no voice starts and no key is held, yet the one-shot velocity still returns to
// 0.8.
TEST_F(LiveNotes, AnAudioTrackPlaysNothingButTheVelocityLatchStillResets) {
  app->project.tracks[0].instrument = AUDIO_TRACK;
  app->next_velocity = 0.3f;
  live_note_on(*app, 60);
  EXPECT_TRUE(voices().empty());
  EXPECT_TRUE(app->held_keys.empty());
  EXPECT_EQ(app->next_velocity, 0.8f);
  // A track index past the end is ignored.
  app->current_track = 9;  // no such track
  live_note_on(*app, 60);
  EXPECT_TRUE(voices().empty());
}

// With the count-in off, recording starts at once. Held keys form a set, so a second press of key
// 60 adds a voice but neither a held key nor a pending note.
TEST_F(LiveNotes, ADoublePressGivesTwoVoicesOnePendingNoteAndOneReleaseEndsAll) {
  app->count_in = false;
  toggle_record(*app);
  live_note_on(*app, 60);
  live_note_on(*app, 60);
  EXPECT_EQ(voices().size(), 2u);
  EXPECT_EQ(app->held_keys.size(), 1u);
  EXPECT_EQ(std::get<RecordRecording>(app->record).pending.size(), 1u);
  app->playhead = 1.0;
  // One release at playhead 1.0 releases both voices and moves the pending note into the recorded
  // notes.
  live_note_off(*app, 60);
  for (const Voice& v : voices()) EXPECT_TRUE(v.release_time.has_value());
  const auto& rec = std::get<RecordRecording>(app->record);
  EXPECT_TRUE(rec.pending.empty());
  EXPECT_EQ(rec.notes.size(), 1u);
  EXPECT_TRUE(app->held_keys.empty());
}

// Velocity from MIDI is kept on the recorded notes only. Every voice plays at the fixed 0.85, and
// the computer key records the default 0.8.
TEST_F(LiveNotes, MidiVelocityIsRecordedButDoesNotChangeTheLoudness) {
  app->count_in = false;
  toggle_record(*app);
  app->midi_input.events_tx.send(MidiNoteOn{60, 0.5f});
  app->midi_input.events_tx.send(MidiNoteOn{62, 1.0f});
  drain_midi_input(*app, LiveNoteFns{live_note_on, live_note_off});
  live_note_on(*app, 64);  // a computer key
  const auto v = voices();
  ASSERT_EQ(v.size(), 3u);
  for (const Voice& voice : v) EXPECT_EQ(voice.gain, 0.85f);
  const auto& pending = std::get<RecordRecording>(app->record).pending;
  ASSERT_EQ(pending.size(), 3u);
  EXPECT_EQ(pending[0].velocity, 0.5f);
  EXPECT_EQ(pending[1].velocity, 1.0f);
  EXPECT_EQ(pending[2].velocity, 0.8f);
}

TEST_F(LiveNotes, AReleasedDrumKeepsRingingToThePadsEnd) {
  app->current_track = 2;  // a drum kit
  ASSERT_TRUE(is_drum_kit(app->project.tracks[2].instrument));
  live_note_on(*app, 36);
  const double held = render(8192)[2];
  // A fresh renderer drops the first voice, so the second measurement starts from silence.
  app->audio_output.engine->renderer = Renderer{};
  live_note_on(*app, 36);
  live_note_off(*app, 36);
  const double released = render(8192)[2];
  EXPECT_GT(held, 1.0);
  // Equal energy means a note-off does not cut a drum hit short.
  EXPECT_DOUBLE_EQ(released, held);
}

TEST_F(LiveNotes, PreviewsReleaseThemselvesAfterAQuarterSecond) {
  for (float rate : {44100.0f, 48000.0f}) {
    app = test::make_test_app(rate);
    preview_note(*app, 0, 60);
    ASSERT_EQ(voices().size(), 1u);
    const Voice v = voices()[0];
    // A quarter second of frames: 44100 / 4 = 11025 and 48000 / 4 = 12000.
    EXPECT_EQ(v.frames_to_release, rate == 44100.0f ? 11025u : 12000u);
    EXPECT_EQ(v.gain, 0.8f);
    EXPECT_FALSE(v.live);
    EXPECT_EQ(v.instrument, app->project.tracks[0].instrument);
  }
  app->project.tracks[1].instrument = AUDIO_TRACK;
  // No voice is added, so the count stays at one.
  preview_note(*app, 1, 60);  // an audio track has no instrument of its own
  EXPECT_EQ(voices().size(), 1u);
}

TEST_F(LiveNotes, AKitPreviewOnAnAudioTrackSoundsOnThatTrack) {
  app->project.tracks[1].instrument = AUDIO_TRACK;
  // Publishing gives the engine the changed track list before the kit preview is rendered.
  publish_project(*app);
  preview_note_on(app->audio_output.engine, 1, *instrument_by_name("808 Kit"), 56, 44100.0f);
  const auto energy = render(2048);
  EXPECT_GT(energy[1], 1.0);
  EXPECT_EQ(energy[0] + energy[2], 0.0);
}

// Playback is started, then stopped. The stop releases the preview voice but leaves the live note
// held.
TEST_F(LiveNotes, AStopKeepsLiveNotesAndReleasesPreviews) {
  EngineShared& e = *app->audio_output.engine;
  toggle_playback(e);
  live_note_on(*app, 60);
  preview_note(*app, 0, 64);
  toggle_playback(e);
  const auto v = voices();
  ASSERT_EQ(v.size(), 2u);
  EXPECT_FALSE(v[0].release_time.has_value());
  EXPECT_TRUE(v[1].release_time.has_value());
}

// Mended: a note is released where it started, whatever the current track is now.
TEST_F(LiveNotes, AReleaseAfterTheCurrentTrackChangedStillEndsTheNote) {
  live_note_on(*app, 60);
  app->current_track = 1;
  live_note_off(*app, 60);
  EXPECT_TRUE(voices()[0].release_time.has_value());
  // And a computer key ends what it started after the octave changed.
  piano_key_down(*app, 'A', 48);
  app->keyboard_octave = 5;
  piano_key_up(*app, 'A');
  EXPECT_TRUE(voices()[1].release_time.has_value());
  EXPECT_TRUE(app->held_keys.empty());
}

// At 60 bpm a beat lasts one second.
TEST_F(LiveNotes, CountInClicksThe808KitOnTheCurrentTrack) {
  app->project.bpm = 60;
  app->current_track = 1;
  toggle_record(*app);
  const auto t0 = std::get<RecordCountIn>(app->record).started;
  run_count_in(*app, t0);
  // 2.5 seconds in, the beats at 1 and 2 seconds are both due and are played in this one call.
  run_count_in(*app, t0 + std::chrono::milliseconds(2500));  // a late frame: two clicks at once
  const auto v = voices();
  ASSERT_EQ(v.size(), 3u);
  const InstrumentId kit = *instrument_by_name("808 Kit");
  const uint8_t keys[] = {56, 37, 37};
  for (size_t i = 0; i < 3; ++i) {
    EXPECT_EQ(v[i].key, keys[i]);
    EXPECT_EQ(v[i].instrument, kit);
    EXPECT_EQ(v[i].track, 1u);
    // 11025 frames is a quarter second at the test app's rate of 44100.
    EXPECT_EQ(v[i].frames_to_release, 11025u);
  }
}

}  // namespace
}  // namespace quivertane
