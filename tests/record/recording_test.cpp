#include <gtest/gtest.h>

#include <chrono>

#include "app/shortcuts.h"
#include "edit/clip_ops.h"
#include "edit/track_instrument.h"
#include "edit/undo.h"
#include "engine/live_notes.h"
#include "files/project_actions.h"
#include "keyboard/live_notes.h"
#include "state/app_state.h"
#include "model/numeric.h"
#include "record/count_in_overlay.h"
#include "record/recording.h"
#include "support/project_equality.h"
#include "support/test_app.h"

namespace quivertane {
namespace {

using namespace std::chrono_literals;

// A recording test drives the playhead by hand, as the per-frame engine read would.
struct Recording : testing::Test {
  void SetUp() override { app->count_in = false; }
  void play(uint8_t key, Beat from, Beat to) {
    app->playhead = from;
    live_note_on(*app, key);
    app->playhead = to;
    live_note_off(*app, key);
  }
  const Clip& last_clip(size_t track = 0) { return app->project.tracks[track].clips.back(); }
  EngineShared& engine() { return *app->audio_output.engine; }
  std::unique_ptr<AppState> app = test::make_test_app();
};

TEST_F(Recording, StartsAtThePlayheadIntoANewClipAtItsBar) {
  app->playhead = 5.3;
  toggle_record(*app);
  EXPECT_EQ(app->status, "Recording... play your notes. Press R or Space to stop.");
  {
    std::lock_guard lock(engine().mutex);
    EXPECT_TRUE(engine().playing);
    EXPECT_EQ(engine().position, beats_to_frames(5.3, 100, 44100));
    ASSERT_EQ(engine().project->tracks[0].clips.size(), 2u);  // published
  }
  const Clip& clip = last_clip();
  EXPECT_EQ(clip.name, "Recording");
  EXPECT_EQ(clip.start, 4.0);
  EXPECT_EQ(clip.length, 4.0);
  EXPECT_EQ(app->selection, Selection::clip_at(0, 1));
  EXPECT_EQ(app->undo_stack.size(), 1u);

  play(60, 6.0, 6.5);
  app->playhead = 7.0;
  toggle_record(*app);
  EXPECT_EQ(app->status, "Recording finished. Recorded 1 notes. Ctrl+Z to undo.");
  EXPECT_TRUE(std::holds_alternative<RecordIdle>(app->record));
  ASSERT_EQ(last_clip().notes()->size(), 1u);
  EXPECT_EQ(last_clip().notes()->front(), (Note{2.0, 0.5, 0.8f, 60}));
  std::lock_guard lock(engine().mutex);
  EXPECT_FALSE(engine().playing);
  EXPECT_TRUE(test::plays(*engine().project, app->project));
}

TEST_F(Recording, ClipLengthCoversTheNotesInWholeBars) {
  struct Case {
    Beat note_start, note_end;
    Beat length;
  };
  for (const Case c : {Case{8.0, 9.5, 12.0}, Case{0.5, 0.75, 4.0}, Case{3.0, 8.0, 8.0}}) {
    app = test::make_test_app();
    app->count_in = false;
    toggle_record(*app);
    play(60, c.note_start, c.note_end);
    app->playhead = 1.0;  // the clip follows the notes, not where the playhead ends
    toggle_record(*app);
    EXPECT_EQ(last_clip().length, c.length) << c.note_end;
  }
}

TEST_F(Recording, HeldKeysEndAtTheStopAndQuickPressesGetTheShortestLength) {
  toggle_record(*app);
  play(62, 1.0, 1.0);  // pressed and released with the playhead still
  app->playhead = 2.0;
  live_note_on(*app, 64);
  live_note_on(*app, 64);  // a double press opens one pending note
  ASSERT_EQ(std::get<RecordRecording>(app->record).pending.size(), 1u);
  EXPECT_EQ(app->held_keys.size(), 1u);
  live_note_on(*app, 67);
  app->playhead = 3.0;
  toggle_record(*app);
  EXPECT_EQ(app->status, "Recording finished. Recorded 3 notes. Ctrl+Z to undo.");
  EXPECT_EQ(*last_clip().notes(),
            (std::vector<Note>{{1.0, 0.0625, 0.8f, 62}, {2.0, 1.0, 0.8f, 64}, {2.0, 1.0, 0.8f, 67}}));
  EXPECT_EQ(app->held_keys.size(), 2u);  // the keys themselves are still down
}

TEST_F(Recording, NotesFromBeforeTheBarAfterALoopWrapStartAtZero) {
  app->playhead = 4.5;
  toggle_record(*app);
  play(60, 2.0, 3.0);  // the loop moved the playhead back before the recording's bar
  toggle_record(*app);
  EXPECT_EQ(last_clip().notes()->front().start, 0.0);
}

TEST_F(Recording, NothingPlayedLeavesAnEmptyClipAndOneUndoRemovesIt) {
  const Project before = app->project;
  toggle_record(*app);
  app->playhead = 9.0;
  EXPECT_TRUE(update_recording_clip(*app));
  toggle_record(*app);
  EXPECT_EQ(app->status, "Recording finished. Recorded 0 notes. Ctrl+Z to undo.");
  EXPECT_EQ(last_clip().length, 12.0);
  EXPECT_TRUE(last_clip().notes()->empty());
  undo(*app);
  EXPECT_TRUE(test::projects_equal(app->project, before));
}

TEST_F(Recording, TheClipFollowsThePlayheadInWholeBarsAndShrinksAfterAWrap) {
  app->playhead = 5.0;
  toggle_record(*app);
  const std::vector<std::pair<Beat, Beat>> frames = {{5.0, 4}, {7.99, 4}, {8.01, 8}, {12.5, 12}, {6.0, 4}};
  for (auto [playhead, length] : frames) {
    app->playhead = playhead;
    update_recording_clip(*app);
    EXPECT_EQ(last_clip().length, length) << playhead;
  }
  EXPECT_FALSE(update_recording_clip(*app));  // unchanged: no repaint asked
}

TEST_F(Recording, AudioTrackCannotBeRecordedOn) {
  app->project.tracks[1].instrument = AUDIO_TRACK;
  app->current_track = 1;
  toggle_record(*app);
  EXPECT_EQ(app->status, "Select an instrument track to record on.");
  EXPECT_TRUE(std::holds_alternative<RecordIdle>(app->record));
  app->current_track = 7;
  toggle_record(*app);
  EXPECT_TRUE(std::holds_alternative<RecordIdle>(app->record));
  EXPECT_TRUE(app->undo_stack.empty());
}

// Mended: a recording writes only into the clip it made, following its track when it moves.
TEST_F(Recording, ARecordingWritesOnlyIntoItsOwnClip) {
  enum class Change { Undo, TrackInsertedBefore, TrackRemovedBefore, ClipRemovedBefore, ItsTrackRemoved, ClipRenamed };
  struct Case {
    Change change;
    std::optional<size_t> lands_on;  // the track whose clip receives the notes, or nothing recorded
  };
  const std::vector<Case> cases = {{Change::Undo, std::nullopt},
                                   {Change::TrackInsertedBefore, 2},
                                   {Change::TrackRemovedBefore, 0},
                                   {Change::ClipRemovedBefore, 1},
                                   {Change::ItsTrackRemoved, std::nullopt},
                                   {Change::ClipRenamed, std::nullopt}};
  for (const Case& c : cases) {
    SCOPED_TRACE(int(c.change));
    app = test::make_test_app();
    app->count_in = false;
    app->current_track = 1;
    app->project.tracks[0].clips.push_back(make_midi_clip("Recording", 0, 4));  // a look-alike
    toggle_record(*app);
    play(40, 1.0, 2.0);
    switch (c.change) {
      case Change::Undo: undo(*app); break;
      case Change::TrackInsertedBefore:
        push_undo(*app);  // a copy of the track holding the look-alike at the same position
        app->project.tracks.insert(app->project.tracks.begin() + 1, app->project.tracks[0]);
        break;
      case Change::TrackRemovedBefore: remove_track(*app, 0); break;
      case Change::ClipRemovedBefore: app->project.tracks[1].clips.erase(app->project.tracks[1].clips.begin()); break;
      case Change::ItsTrackRemoved: remove_track(*app, 1); break;
      case Change::ClipRenamed: app->project.tracks[1].clips.back().name = "Mine"; break;
    }
    Project expected = app->project;
    app->playhead = 30.0;
    update_recording_clip(*app);  // never resizes somebody else's clip
    toggle_record(*app);
    if (!c.lands_on) {
      EXPECT_EQ(app->status, "Nothing recorded.");
    } else {
      EXPECT_EQ(app->status, "Recording finished. Recorded 1 notes. Ctrl+Z to undo.");
      Clip& clip = expected.tracks[*c.lands_on].clips.back();
      clip.length = 4;
      clip.content = MidiContent{{{1.0, 1.0, 0.8f, 40}}};
    }
    EXPECT_TRUE(test::projects_equal(app->project, expected));
  }
}

// Swapping the recording track's instrument keeps its notes and clips, so the take stays;
// with its track then removed, a look-alike that moves into the clip's place is left alone.
TEST_F(Recording, AnInstrumentSwapOnItsTrackKeepsTheRecording) {
  for (bool remove_it : {false, true}) {
    SCOPED_TRACE(remove_it);
    app = test::make_test_app();
    app->count_in = false;
    std::vector<Clip>& others = app->project.tracks[1].clips;
    others.resize(app->project.tracks[0].clips.size(), make_midi_clip("Other", 8, 4));
    others.push_back(make_midi_clip("Recording", 0, 4));  // a look-alike where ours will be
    toggle_record(*app);
    play(40, 1.0, 2.0);
    set_track_instrument(*app, 0, *instrument_by_name("Marimba"));
    ASSERT_EQ(app->project.tracks[0].name, "Marimba");  // the track took the new name too
    if (remove_it) remove_track(*app, 0);
    Project expected = app->project;
    app->playhead = 9.0;
    update_recording_clip(*app);
    toggle_record(*app);
    if (remove_it) {
      EXPECT_EQ(app->status, "Nothing recorded.");
    } else {
      EXPECT_EQ(app->status, "Recording finished. Recorded 1 notes. Ctrl+Z to undo.");
      Clip& clip = expected.tracks[0].clips.back();
      clip.length = 4;
      clip.content = MidiContent{{{1.0, 1.0, 0.8f, 40}}};
    }
    EXPECT_TRUE(test::projects_equal(app->project, expected));
  }
}

// Until a frame has run, a key pressed right after a track before the recording's was
// removed must still be judged by the recording's own track, not its old position.
TEST_F(Recording, KeysRightAfterATrackRemovalGoToTheRightTrack) {
  app->current_track = 1;
  toggle_record(*app);
  remove_track(*app, 0);  // the recording's track is now at 0; position 1 holds another
  app->current_track = 1;
  app->playhead = 1.0;
  live_note_on(*app, 50);
  app->current_track = 0;
  live_note_on(*app, 52);
  const auto& pending = std::get<RecordRecording>(app->record).pending;
  ASSERT_EQ(pending.size(), 1u);
  EXPECT_EQ(pending[0].key, 52);
}

TEST_F(Recording, AClipAddedDuringTheRecordingIsLeftAlone) {
  toggle_record(*app);
  play(60, 1.0, 2.0);
  push_undo(*app);
  app->project.tracks[0].clips.push_back(make_midi_clip("Later", 8, 4, {{0, 1, 1, 30}}));
  const Clip later = app->project.tracks[0].clips.back();
  toggle_record(*app);
  EXPECT_EQ(app->status, "Recording finished. Recorded 1 notes. Ctrl+Z to undo.");
  EXPECT_EQ(app->project.tracks[0].clips[2], later);
  EXPECT_EQ(app->project.tracks[0].clips[1].notes()->size(), 1u);
}

TEST_F(Recording, NotesOnAnotherTrackAreNotRecordedButReleasesStillClose) {
  toggle_record(*app);
  app->playhead = 1.0;
  live_note_on(*app, 60);
  app->current_track = 1;
  live_note_on(*app, 50);  // not the recording's track
  app->playhead = 2.0;
  live_note_off(*app, 60);  // closes whatever the current track is
  live_note_off(*app, 50);
  EXPECT_EQ(std::get<RecordRecording>(app->record).notes, (std::vector<Note>{{1.0, 1.0, 0.8f, 60}}));
}

// Mended: a computer key's release ends the note it started even after the octave changed.
TEST_F(Recording, AComputerKeyReleasesTheNoteItStarted) {
  toggle_record(*app);
  piano_key_down(*app, 'A', 48);
  piano_key_down(*app, 'A', 48);  // repeat: nothing more
  app->keyboard_octave = 4;        // A now means 60, but the release still ends 48
  app->playhead = 1.0;
  EXPECT_TRUE(piano_key_up(*app, 'A'));
  EXPECT_FALSE(piano_key_up(*app, 'A'));
  EXPECT_TRUE(app->held_keys.empty());
  EXPECT_EQ(std::get<RecordRecording>(app->record).notes.size(), 1u);
  app->project.tracks[0].instrument = AUDIO_TRACK;  // a key that sounded nothing started nothing
  piano_key_down(*app, 'S', 50);
  EXPECT_FALSE(piano_key_up(*app, 'S'));
}

TEST_F(Recording, CancellingDropsTheStateAndChangesNothing) {
  toggle_record(*app);
  play(60, 1.0, 2.0);
  const Project p = app->project;
  cancel_recording(*app);
  EXPECT_TRUE(std::holds_alternative<RecordIdle>(app->record));
  EXPECT_EQ(app->project, p);
  EXPECT_FALSE(cancel_count_in(*app));
}

struct CountIn : Recording {
  void SetUp() override {
    app->project.bpm = 60;  // one beat a second
    toggle_record(*app);
    count_in = std::get<RecordCountIn>(app->record);
    t0 = count_in.started;
  }
  RecordCountIn count_in;
  RecordClock::time_point t0;
};

TEST_F(CountIn, CountsDownThreeTwoOneAndStartsAfterThreeBeats) {
  app->playhead = 2.5;
  EXPECT_TRUE(std::holds_alternative<RecordCountIn>(app->record));
  EXPECT_EQ(count_in.start_beat, 0.0);  // the playhead when R was pressed
  const std::vector<std::pair<RecordClock::duration, std::string>> frames = {
      {0ms, "Count-in... 3"}, {500ms, "Count-in... 3"}, {1000ms, "Count-in... 2"}, {2000ms, "Count-in... 1"}};
  for (const auto& [at, status] : frames) {
    EXPECT_TRUE(run_count_in(*app, t0 + at));
    EXPECT_EQ(app->status, status);
  }
  EXPECT_EQ(std::get<RecordCountIn>(app->record).clicks, 3u);
  EXPECT_TRUE(run_count_in(*app, t0 + 2999ms));
  EXPECT_TRUE(std::holds_alternative<RecordCountIn>(app->record));
  EXPECT_TRUE(run_count_in(*app, t0 + 3000ms));
  ASSERT_TRUE(std::holds_alternative<RecordRecording>(app->record));
  EXPECT_EQ(std::get<RecordRecording>(app->record).start_beat, 0.0);
  EXPECT_EQ(last_clip().start, 0.0);
  EXPECT_FALSE(run_count_in(*app, t0 + 4000ms));
}

TEST_F(CountIn, ALateFrameCatchesUpOnEveryDueClick) {
  run_count_in(*app, t0);
  run_count_in(*app, t0 + 2500ms);
  EXPECT_EQ(std::get<RecordCountIn>(app->record).clicks, 3u);
  EXPECT_EQ(app->status, "Count-in... 1");
}

TEST_F(CountIn, ASecondRecordCommandCancelsWithNoClip) {
  const Project p = app->project;
  toggle_record(*app);
  EXPECT_EQ(app->status, "Recording cancelled.");
  EXPECT_TRUE(std::holds_alternative<RecordIdle>(app->record));
  EXPECT_EQ(app->project, p);
  EXPECT_TRUE(app->undo_stack.empty());
  EXPECT_FALSE(run_count_in(*app, t0 + 5s));
}

// Mended: New Project in the middle of a take used to drop it, so that undo gave back an
// empty clip; the take is finished first and one undo brings it back with its notes.
TEST_F(CountIn, NewProjectKeepsTheTakeForUndo) {
  GuiContext ctx;
  auto keys = [&](std::vector<KeyEvent> events) {
    ctx.input.keys = std::move(events);
    handle_keys(*app, ctx);
  };
  app->record = RecordIdle{};
  keys({{Key::R, true, false, {}}});
  const RecordClock::time_point started = std::get<RecordCountIn>(app->record).started;
  run_count_in(*app, started);
  run_count_in(*app, started + 3s);
  ASSERT_TRUE(std::holds_alternative<RecordRecording>(app->record));
  const Key letters[] = {Key::A, Key::S, Key::D};
  for (int i = 0; i < 3; ++i) {
    app->playhead = i;
    keys({{letters[i], true, false, {}}});
    app->playhead = i + 0.5;
    if (i < 2) keys({{letters[i], false, false, {}}});  // the last key is still held at New Project
  }
  app->playhead = 2.75;
  const size_t tracks = app->project.tracks.size();
  new_project(*app, ctx);
  EXPECT_TRUE(app->project.tracks.empty());
  EXPECT_TRUE(std::holds_alternative<RecordIdle>(app->record));
  EXPECT_EQ(app->status, "New project. Drag an instrument onto the timeline to begin.");
  {
    std::lock_guard lock(engine().mutex);
    EXPECT_TRUE(engine().playing);  // New Project leaves the transport running
  }
  keys({{Key::D, false, false, {}}, {Key::Z, true, false, {.ctrl = true}}});
  ASSERT_EQ(app->project.tracks.size(), tracks);
  const Clip& take = last_clip();
  EXPECT_EQ(take.name, "Recording");
  const std::vector<Note> notes = {{0.0, 0.5, 0.8f, 48}, {1.0, 0.5, 0.8f, 50}, {2.0, 0.75, 0.8f, 52}};
  ASSERT_TRUE(take.notes());
  EXPECT_EQ(*take.notes(), notes);
}

// Mended: the track current when the count-in ends may be gone or hold audio.
TEST_F(CountIn, EndingOnAMissingOrAudioTrackRecordsNothing) {
  for (bool remove_all : {false, true}) {
    app = test::make_test_app();
    app->project.bpm = 60;
    toggle_record(*app);
    const auto start = std::get<RecordCountIn>(app->record).started;
    if (remove_all) {
      app->project.tracks.clear();
    } else {
      app->project.tracks[2].instrument = AUDIO_TRACK;
      app->current_track = 2;
    }
    const Project p = app->project;
    run_count_in(*app, start + 3s);
    EXPECT_EQ(app->status, "Select an instrument track to record on.");
    EXPECT_TRUE(std::holds_alternative<RecordIdle>(app->record));
    EXPECT_EQ(app->project, p);
    EXPECT_TRUE(app->undo_stack.empty());
    std::lock_guard lock(app->audio_output.engine->mutex);
    EXPECT_FALSE(app->audio_output.engine->playing);
  }
}

TEST(CountInOverlay, DigitShrinksAndFadesWithinEachBeat) {
  struct Case {
    double beats;
    const char* digit;
    float size;
    PremultipliedColor colour;
    int lit;
  };
  const std::vector<Case> cases = {
      {0.0, "3", 340, {0, 122, 255, 255}, 1},
      {0.5, "3", 295, {0, 101, 210, 210}, 1},  // k = 0.825: 100.65, 210.375
      {1.0, "2", 340, {0, 122, 255, 255}, 2},
      {2.999, "1", 250.09f, {0, 79, 166, 166}, 3},
      {3.7, "1", 250, {0, 79, 166, 166}, 3},  // k = 0.65: 79.3, 165.75
      {-1.0, "3", 340, {0, 122, 255, 255}, 1},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.beats);
    const CountInOverlay o = count_in_overlay(c.beats);
    EXPECT_EQ(o.digit, c.digit);
    EXPECT_NEAR(o.digit_size, c.size, 0.01);
    EXPECT_EQ(o.digit_color, c.colour);
    const PremultipliedColor on{0, 122, 255, 255}, off{0, 37, 77, 77};
    for (int i = 0; i < 3; ++i) EXPECT_EQ(o.dots[i], i < c.lit ? on : off);
  }
}

}  // namespace
}  // namespace quivertane
