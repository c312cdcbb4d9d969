/*
 * Tests the clip and track edit operations: dividing MIDI and audio clips, splitting and trimming
 * at the playhead, cutting a note, fitting and scaling clip time, normalizing or reversing audio,
 * selecting clips, adding and removing tracks, and inserting automation points. Most tests build a
 * fresh app from the edit fixtures, run one command, then check the status text, the changed clips
 * and the undo history. Refused commands run inside expect_refused, and their status text is
 * checked afterwards.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <limits>

#include "edit/automation_edit.h"
#include "edit/clip_ops.h"
#include "edit/edit_fixtures.h"
#include "edit/undo.h"

namespace quivertane {
namespace {

using test::edit_app;
using test::expect_one_snapshot;
using test::expect_refused;
using test::plays;
using test::projects_equal;

// Passed as a cut position or playhead to show that a non-number is refused rather than compared.
const double NaN = std::numeric_limits<double>::quiet_NaN();

std::vector<Note> notes_of(const AppState& app, size_t t, size_t c) { return *app.project.tracks[t].clips[c].notes(); }

// Notes read {start, length, velocity, key}. A cut at beat 2 keeps notes ending at or before 2 on
// the left and moves notes starting at 2 to the right at offset 0. The note at 1.5 crosses the
// cut, so it becomes 1.5..2 on the left and 0..0.5 on the right.
TEST(DivideClip, MidiNotesGoToTheSideTheyCover) {
  const Clip clip = make_midi_clip("X", 10, 4,
                                   {{0, 1, 0.1f, 1}, {1, 1, 0.2f, 2}, {2, 1, 0.3f, 3}, {1.5, 1, 0.4f, 4}});
  auto parts = divide_clip(clip, 2, 120, 44100);
  ASSERT_TRUE(parts);
  const auto& [left, right] = *parts;
  EXPECT_EQ(left, make_midi_clip("X", 10, 2, {{0, 1, 0.1f, 1}, {1, 1, 0.2f, 2}, {1.5, 0.5, 0.4f, 4}}));
  EXPECT_EQ(right, make_midi_clip("X", 12, 2, {{0, 1, 0.3f, 3}, {0, 0.5, 0.4f, 4}}));

  // Cuts within 0.001 beat of either end, outside the clip, or NaN are refused. 0.0011 is just
  // past that margin and passes.
  for (double a : {0.001, -1.0, 3.999, 4.0, 5.0, NaN}) EXPECT_FALSE(divide_clip(clip, a, 120, 44100)) << a;
  EXPECT_TRUE(divide_clip(clip, 0.0011, 120, 44100));
}

TEST(DivideClip, AudioCutsAtTheRoundedFrame) {
  // 6000 bpm at 1000 Hz: one frame is 0.1 beat, so 1000 samples span 100 beats.
  const AudioBuffer buf = make_audio_buffer(AudioSamples(1000, 0.5f));
  const Clip clip = make_audio_clip("T", 2, buf);
  // 0.04 beat is frame 0.4, which rounds to 0 (the start). 99.96 is frame 999.6, which rounds to
  // 1000 (the end). Both leave an empty side.
  for (double a : {0.001, 0.04, 99.96, 99.9995, 150.0, NaN}) EXPECT_FALSE(divide_clip(clip, a, 6000, 1000)) << a;
  auto parts = divide_clip(clip, 40.02, 6000, 1000);  // frame round(400.2) = 400
  ASSERT_TRUE(parts);
  EXPECT_EQ((*parts->first.audio())->size(), 400u);
  EXPECT_EQ((*parts->second.audio())->size(), 600u);
  EXPECT_EQ(parts->first.start, 2);
  EXPECT_EQ(parts->second.start, 42.02);  // the unrounded beat
  // The audio part's length field is 0 here and after an audio trim below.
  EXPECT_EQ(parts->second.length, 0);
  EXPECT_EQ(buf->size(), 1000u);  // the source buffer is untouched
}

// Clip A spans beats 8..12 with one note at 1..3. Playhead 10.1 snaps to 10, so the note is cut
// into 1..2 and 0..1. The left part keeps index 0 and the selection, and the current track follows
// the selected clip to track 0.
TEST(SplitClip, MidiWorkedExample) {
  auto app = edit_app();
  const Project before = app->project;
  app->playhead = 10.1;
  app->selection = Selection::clip_at(0, 0);
  app->current_track = 2;
  split_at_playhead(*app);
  EXPECT_EQ(app->status, "Clip split at the playhead.");
  expect_one_snapshot(*app, 0, before);
  const auto& clips = app->project.tracks[0].clips;
  ASSERT_EQ(clips.size(), 3u);
  EXPECT_EQ(clips[0], make_midi_clip("A", 8, 2, {{1, 1, 0.7f, 60}}));
  EXPECT_EQ(clips[2], make_midi_clip("A", 10, 2, {{0, 1, 0.7f, 60}}));
  EXPECT_EQ(app->selection, Selection::clip_at(0, 0));
  EXPECT_EQ(app->current_track, 0u);

  // The new right part is appended to the track's clip list, so a second split returns index 3.
  auto r = split_clip_at(*app, 0, 2, 11);
  ASSERT_TRUE(r);
  EXPECT_EQ(*r, 3u);
}

TEST(SplitClip, AudioAtFrame400) {
  auto app = edit_app();
  app->playhead = 4.4;  // no quarter-beat snap for audio
  app->selection = Selection::clip_at(2, 0);
  split_at_playhead(*app);
  EXPECT_EQ(app->status, "Clip split at the playhead.");
  const auto& clips = app->project.tracks[2].clips;
  ASSERT_EQ(clips.size(), 2u);
  EXPECT_EQ((*clips[0].audio())->size(), 400u);
  EXPECT_EQ((*clips[1].audio())->size(), 600u);
  // The right half starts with the source's frame 400.
  EXPECT_EQ((**clips[1].audio())[0], 0.4f);
  EXPECT_EQ(clips[1].start, 4.4);
}

TEST(SplitClip, RefusalsChangeNothing) {
  struct Case {
    Selection sel;
    double playhead;
    const char* status;
  } cases[] = {
      {Selection::none(), 9, "Select a clip first."},
      {Selection::clip_at(7, 0), 9, "Cannot split: no such clip"},
      {Selection::clip_at(0, 9), 9, "Cannot split: no such clip"},
      {Selection::clip_at(0, 0), 8.1, "Cannot split: the playhead is not inside the clip"},    // snaps to 8
      {Selection::clip_at(0, 0), 11.9, "Cannot split: the playhead is not inside the clip"},   // snaps to 12
      {Selection::clip_at(0, 0), 20, "Cannot split: the playhead is not inside the clip"},
      {Selection::clip_at(0, 0), 3, "Cannot split: the playhead is not inside the clip"},
      {Selection::clip_at(2, 0), 4.0005, "Cannot split: the playhead is not inside the clip"},  // within 0.001
      {Selection::clip_at(2, 0), 4.9995, "Cannot split: the playhead is not inside the clip"},
  };
  // Each case gets a fresh app, so no refusal sees state left by another.
  for (const Case& c : cases) {
    auto app = edit_app();
    app->selection = c.sel;
    app->playhead = c.playhead;
    expect_refused(*app, [&] { split_at_playhead(*app); });
    EXPECT_EQ(app->status, c.status) << c.playhead;
  }
}

// The focused note spans beats 9..11. 9.005 and 10.995 are within 0.01 of its ends, so the whole
// clip is split instead. Either way exactly one snapshot is taken.
TEST(SplitNote, CutsTheFocusedNoteElseTheClip) {
  // Note 1..3 of clip "A" at beat 8: cuts closer than 0.01 beat to its ends split the clip instead.
  struct Case {
    double playhead;
    const char* status;
  } cases[] = {
      {10.0, "Note cut at the playhead."},
      {9.005, "Clip split at the playhead."},
      {10.995, "Clip split at the playhead."},
  };
  for (const Case& c : cases) {
    auto app = edit_app();
    app->selection = Selection::clip_at(0, 0);
    app->focused_note = 0;
    app->selected_notes = {0};
    app->playhead = c.playhead;
    split_at_playhead(*app);
    EXPECT_EQ(app->status, c.status) << c.playhead;
    EXPECT_EQ(app->undo_stack.size(), 1u);
  }
  auto app = edit_app();
  app->selection = Selection::clip_at(0, 0);
  app->focused_note = 0;
  app->selected_notes = {0};
  app->playhead = 10;
  split_at_playhead(*app);
  // The note 1..3 becomes 1..2 and 2..3.
  EXPECT_EQ(notes_of(*app, 0, 0), (std::vector<Note>{{1, 1, 0.7f, 60}, {2, 1, 0.7f, 60}}));
  EXPECT_EQ(app->focused_note, 0u);  // selection and focus are left as they were
  EXPECT_EQ(app->selected_notes, std::vector<size_t>{0});
  EXPECT_TRUE(plays(*app->audio_output.engine->project, app->project));

  // A call naming no note and a call on the audio clip are both refused.
  expect_refused(*app, [&] { EXPECT_FALSE(split_note_at(*app, 0, 0, 5, 2)); });
  expect_refused(*app, [&] { EXPECT_FALSE(split_note_at(*app, 2, 0, 0, 0.5)); });  // audio clip
}

// Playhead 5.1 snaps to 5, one beat into the clip. The note at 0..0.5 ends before 5 and is
// dropped. The note at 0.5..1.5 is cut to start at 5 (now 0..0.5). The note at 2 shifts to 1.
TEST(TrimClip, StartAndEnd) {
  auto app = test::make_test_app(test::edit_song());
  // Clip 4..8 with notes before, across and after the playhead at 5.
  app->project.tracks[0].clips[0] = make_midi_clip("A", 4, 4, {{0, 0.5, 0.5f, 60}, {0.5, 1, 0.5f, 61}, {2, 1, 0.5f, 62}});
  app->selection = Selection::clip_at(0, 0);
  app->playhead = 5.1;  // snaps to 5
  trim_start_to_playhead(*app);
  EXPECT_EQ(app->status, "Clip start trimmed to the playhead.");
  ASSERT_EQ(app->project.tracks[0].clips.size(), 2u);
  EXPECT_EQ(app->project.tracks[0].clips[0], make_midi_clip("A", 5, 3, {{0, 0.5, 0.5f, 61}, {1, 1, 0.5f, 62}}));
  EXPECT_EQ(app->undo_stack.size(), 1u);

  // Ending at 7 gives length 2. The last note, at relative 1..2, ends exactly at 7 and is kept
  // whole.
  app->playhead = 7;
  trim_end_to_playhead(*app);
  EXPECT_EQ(app->status, "Clip end trimmed to the playhead.");
  EXPECT_EQ(app->project.tracks[0].clips[0], make_midi_clip("A", 5, 2, {{0, 0.5, 0.5f, 61}, {1, 1, 0.5f, 62}}));

  app->playhead = 2;
  expect_refused(*app, [&] { trim_end_to_playhead(*app); });
  EXPECT_EQ(app->status, "Cannot trim: the playhead is not inside the clip");
  app->selection = Selection::none();
  expect_refused(*app, [&] { trim_start_to_playhead(*app); });
  EXPECT_EQ(app->status, "Select a clip first.");
  // A clip index past the end returns the error without a status prefix.
  expect_refused(*app, [&] { EXPECT_EQ(trim_clip_at(*app, 0, 5, 1, true).error(), "no such clip"); });
}

// An end trim keeps frames 0..399 at beat 4. A start trim keeps frames 400..999 and moves the clip
// start to 4.4.
TEST(TrimClip, AudioKeepsOneSideAtTheUnsnappedFrame) {
  // "Take": 1000 samples at beat 4, one frame per 1/1000 beat; the playhead at 4.4 cuts at frame 400.
  struct Case {
    void (*command)(AppState&);
    const char* status;
    size_t samples;
    double start;
    float first_sample;
  } cases[] = {
      {trim_end_to_playhead, "Clip end trimmed to the playhead.", 400, 4, 0.0f},
      {trim_start_to_playhead, "Clip start trimmed to the playhead.", 600, 4.4, 0.4f},
  };
  for (const Case& c : cases) {
    auto app = edit_app();
    const Project before = app->project;
    app->selection = Selection::clip_at(2, 0);
    app->playhead = 4.4;
    c.command(*app);
    EXPECT_EQ(app->status, c.status);
    expect_one_snapshot(*app, 0, before);
    const auto& clips = app->project.tracks[2].clips;
    ASSERT_EQ(clips.size(), 1u);
    EXPECT_EQ((*clips[0].audio())->size(), c.samples) << c.status;
    EXPECT_EQ((**clips[0].audio())[0], c.first_sample);
    EXPECT_EQ(clips[0].start, c.start);
    EXPECT_EQ(clips[0].length, 0);
    // The trimmed clip stays selected.
    EXPECT_EQ(app->selection, Selection::clip_at(2, 0));
  }
}

TEST(FitClipToNotes, GrowsInWholeBarsNeverShrinks) {
  struct Case {
    double length;
    std::vector<Note> notes;
    double expected;
  } cases[] = {
      {4, {{0, 4.01, 1, 60}}, 8},
      {4, {{7, 1, 1, 60}}, 8},
      {4, {{0, 1, 1, 60}, {2, 3, 1, 61}}, 8},
      {12, {{0, 3, 1, 60}}, 12},
      {4, {}, 4},
      {0.5, {{0, 0.25, 1, 60}}, 4},
  };
  for (const Case& c : cases) {
    std::vector<Track> tracks{new_track("K", instruments::GRAND_PIANO, 0)};
    tracks[0].clips.push_back(make_midi_clip("X", 0, c.length, c.notes));
    fit_clip_to_notes(tracks, 0, 0);
    EXPECT_EQ(tracks[0].clips[0].length, c.expected) << c.length;
  }
  // With no tracks the call must do nothing.
  std::vector<Track> tracks;
  fit_clip_to_notes(tracks, 0, 0);  // no such clip: nothing
}

// The fixture note sits at 1 with length 2, so scaling moves it to start factor and length
// 2×factor. Compressing a 0.25-beat clip by 0.5 leaves its length at 0.25 but still reports
// "compressed".
TEST(ScaleClipTime, StretchCompressAndRefusals) {
  struct Case {
    double length, factor, expected_length;
    const char* status;
  } cases[] = {{4, 2, 8, "Clip stretched."}, {4, 0.5, 2, "Clip compressed."}, {0.25, 0.5, 0.25, "Clip compressed."}};
  for (const Case& c : cases) {
    auto app = edit_app();
    app->project.tracks[0].clips[0].length = c.length;
    app->selection = Selection::clip_at(0, 0);
    scale_clip_time(*app, c.factor);
    EXPECT_EQ(app->status, c.status);
    const Clip& clip = app->project.tracks[0].clips[0];
    EXPECT_EQ(clip.length, c.expected_length);
    EXPECT_EQ((*clip.notes())[0].start, c.factor);
    EXPECT_EQ((*clip.notes())[0].length, 2 * c.factor);
    EXPECT_EQ(app->undo_stack.size(), 1u);
  }
  // With no selection the refusal keeps the earlier status text.
  auto app = edit_app();
  app->status = "before";
  app->selection = Selection::none();
  expect_refused(*app, [&] { scale_clip_time(*app, 2); });
  EXPECT_EQ(app->status, "before");
  // An audio clip and a missing clip index both give the MIDI message.
  for (Selection s : {Selection::clip_at(2, 0), Selection::clip_at(0, 7)}) {
    app->selection = s;
    expect_refused(*app, [&] { scale_clip_time(*app, 2); });
    EXPECT_EQ(app->status, "Select a MIDI clip first.");
  }
}

// The peak ignores NaN and is 0.5, so the gain is 0.97 / 0.5 = 1.94. That gives -0.5 → -0.97 and
// 0.25 → 0.485, while NaN stays NaN.
TEST(NormalizeOrReverse, NewBufferAndTexts) {
  auto app = edit_app();
  const float nan = std::numeric_limits<float>::quiet_NaN();
  const AudioBuffer old = make_audio_buffer({0.25f, -0.5f, nan, 0.1f});
  std::get<AudioContent>(app->project.tracks[2].clips[0].content).buffer = old;
  app->selection = Selection::clip_at(2, 0);
  normalize_or_reverse_audio(*app, false);
  EXPECT_EQ(app->status, "Audio normalized.");
  const AudioSamples& s = **app->project.tracks[2].clips[0].audio();
  EXPECT_FLOAT_EQ(s[0], 0.25f * 1.94f);
  EXPECT_FLOAT_EQ(s[1], -0.97f);
  EXPECT_TRUE(std::isnan(s[2]));
  EXPECT_EQ((*old)[0], 0.25f);  // the old buffer, still in the undo entry, is untouched
  // The undo entry holds the very same old buffer, not a copy.
  EXPECT_EQ(*restore_project(app->undo_stack.back()).tracks[2].clips[0].audio(), old);

  // Reversing puts the last normalized sample, 0.1×1.94, first.
  normalize_or_reverse_audio(*app, true);
  EXPECT_EQ(app->status, "Audio reversed.");
  EXPECT_FLOAT_EQ((**app->project.tracks[2].clips[0].audio())[0], 0.1f * 1.94f);

  // Silence stays as it is but still takes a snapshot and says so.
  std::get<AudioContent>(app->project.tracks[2].clips[0].content).buffer = make_audio_buffer(AudioSamples(8, 0.0f));
  normalize_or_reverse_audio(*app, false);
  EXPECT_EQ(app->status, "Audio normalized.");
  EXPECT_EQ(**app->project.tracks[2].clips[0].audio(), AudioSamples(8, 0.0f));
  // Normalize, reverse and the silent normalize each took one snapshot.
  EXPECT_EQ(app->undo_stack.size(), 3u);

  // A MIDI clip is refused with a message. No selection is refused without changing the status.
  app->selection = Selection::clip_at(0, 0);
  expect_refused(*app, [&] { normalize_or_reverse_audio(*app, true); });
  EXPECT_EQ(app->status, "Select an audio clip first.");
  app->status.clear();
  app->selection = Selection::none();
  expect_refused(*app, [&] { normalize_or_reverse_audio(*app, false); });
  EXPECT_EQ(app->status, "");
}

// Selecting resets the focused note, the note selection and the scroll. The top key 68 is the
// truncated mean key 59 plus 9.
TEST(SelectClip, OpensThePianoRollOnItsNotes) {
  auto app = test::make_test_app();  // the demo's "Chords": mean key 59.8 truncates to 59
  app->focused_note = 2;
  app->selected_notes = {1};
  app->roll_scroll = 5;
  select_clip(*app, 0, 0);
  EXPECT_EQ(app->roll_top_key, 68);
  EXPECT_EQ(app->selection, Selection::clip_at(0, 0));
  EXPECT_FALSE(app->focused_note);
  EXPECT_TRUE(app->selected_notes.empty());
  EXPECT_EQ(app->roll_scroll, 0);
  select_clip(*app, 9, 4);  // stored even when it names no clip; the key stays
  EXPECT_EQ(app->selection, Selection::clip_at(9, 4));
  EXPECT_EQ(app->current_track, 9u);
  EXPECT_EQ(app->roll_top_key, 68);
  EXPECT_TRUE(app->undo_stack.empty());
}

// The demo's three tracks plus six new ones make nine. Colors cycle by track index over eight:
// track 4 gets 4 and track 8 gets 0. Adding a track clears the clip selection and note focus.
TEST(Tracks, AddAndRemove) {
  auto app = test::make_test_app();
  app->focused_note = 0;
  for (int i = 0; i < 6; ++i) add_track_with_instrument(*app, instruments::DRAWBAR_ORGAN);
  EXPECT_EQ(app->status, "Added track: " + std::string(instrument_name(instruments::DRAWBAR_ORGAN)) +
                             ". Double-click its lane to create a clip.");
  ASSERT_EQ(app->project.tracks.size(), 9u);
  EXPECT_EQ(app->project.tracks[4].color_index, 4u);
  EXPECT_EQ(app->project.tracks[8].color_index, 0u);
  EXPECT_EQ(app->project.tracks[8].name, instrument_name(instruments::DRAWBAR_ORGAN));
  EXPECT_EQ(app->project.tracks[8].instrument, 2);
  EXPECT_EQ(app->current_track, 8u);
  EXPECT_FALSE(app->selection.has_clip);
  EXPECT_FALSE(app->focused_note);
  EXPECT_EQ(app->audio_output.engine->project->tracks.size(), 9u);
  // An instrument equal to INSTRUMENT_COUNT, or track index 9 of nine, is out of range.
  expect_refused(*app, [&] { add_track_with_instrument(*app, INSTRUMENT_COUNT); });
  expect_refused(*app, [&] { remove_track(*app, 9); });

  // Indices are not shifted: a selection on track 1 names whatever track moves up into 1.
  auto three = test::make_test_app();
  three->selection = Selection::clip_at(1, 0);
  three->current_track = 2;
  // current_track moves from 2 to 1 with its track. The selection's index does not move, so it now
  // names clip "Quivra".
  remove_track(*three, 0);
  EXPECT_EQ(three->status, "Track deleted (Ctrl+Z to undo)");
  EXPECT_EQ(three->current_track, 1u);
  EXPECT_EQ(three->selection, Selection::clip_at(1, 0));
  EXPECT_EQ(three->project.tracks[1].clips[0].name, "Quivra");
  // Removing the selected clip's own track clears the selection.
  remove_track(*three, 1);
  EXPECT_EQ(three->current_track, 0u);
  EXPECT_FALSE(three->selection.has_clip);
  remove_track(*three, 0);
  EXPECT_TRUE(three->project.tracks.empty());
  EXPECT_EQ(three->current_track, 0u);
  // Each removal takes its own snapshot.
  EXPECT_EQ(three->undo_stack.size(), 3u);
}

// Points go into the lane named "volume" in beat order. A point at an equal beat goes after the
// existing one, so beat 2 lands at index 2. The return value is the point's index in that lane.
TEST(AutomationPoints, SortedInsertIntoTheVolumeLane) {
  auto app = edit_app();
  app->project.tracks[0].automation_lanes = {{"pan", {{0, 0.5f}}}, {"volume", {{1, 0.1f}, {2, 0.2f}, {3, 0.3f}}}};
  EXPECT_EQ(add_automation_point(*app, 0, 2, 0.9f), 2u);
  EXPECT_EQ(app->project.tracks[0].automation_lanes[1].points,
            (std::vector<AutomationPoint>{{1, 0.1f}, {2, 0.2f}, {2, 0.9f}, {3, 0.3f}}));
  EXPECT_EQ(add_automation_point(*app, 0, 0.5, 0.4f), 0u);
  // The lane now holds six points, so beat 9 lands last, at index 5.
  EXPECT_EQ(add_automation_point(*app, 0, 9, 0.4f), 5u);
  EXPECT_EQ(app->project.tracks[0].automation_lanes[0].points.size(), 1u);  // "pan" untouched

  EXPECT_EQ(add_automation_point(*app, 1, 4, 0.7f), 0u);  // lane made when missing
  ASSERT_EQ(app->project.tracks[1].automation_lanes.size(), 1u);
  EXPECT_EQ(app->project.tracks[1].automation_lanes[0].name, "volume");
  EXPECT_TRUE(app->undo_stack.empty());  // the caller snapshots
  EXPECT_TRUE(plays(*app->audio_output.engine->project, app->project));
  // Track index 3 names no track, so the call returns nothing.
  expect_refused(*app, [&] { EXPECT_FALSE(add_automation_point(*app, 3, 0, 0)); });
}

}  // namespace
}  // namespace quivertane
