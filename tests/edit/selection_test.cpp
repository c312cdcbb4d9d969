/*
 * Tests the selection commands (duplicate, delete, copy, cut and paste) on the shared song. The
 * note set they act on comes from sorted_note_selection, which gives the selected indices sorted
 * and unique, or the focused note when none are selected. Each test checks the edited notes or
 * clips and also the selection, focus and status left behind. Refusals go through expect_refused,
 * so they must leave the project, undo depth, generation and published project untouched.
 */
#include <gtest/gtest.h>

#include "edit/clip_ops.h"
#include "edit/edit_fixtures.h"
#include "edit/selection.h"

namespace quivertane {
namespace {

using test::edit_app;
using test::expect_one_snapshot;
using test::expect_refused;

const std::vector<Note>& notes_of(const AppState& app, size_t t, size_t c) {
  return *app.project.tracks[t].clips[c].notes();
}

TEST(NoteSelection, SortedUniqueElseFocused) {
  struct Case {
    std::vector<size_t> selected;
    std::optional<size_t> focused;
    std::vector<size_t> expected;
  } cases[] = {
      {{5, 2, 2}, 1, {2, 5}},
      {{}, 7, {7}},
      {{}, std::nullopt, {}},
  };
  AppState app;
  for (const Case& c : cases) {
    app.selected_notes = c.selected;
    app.focused_note = c.focused;
    EXPECT_EQ(sorted_note_selection(app), c.expected);
  }
}

TEST(Duplicate, NotesMoveByTheirSpanInGridSteps) {
  auto app = edit_app();
  select_clip(*app, 1, 0);
  // Notes 0 (0..1) and 1 (1.5..2) span 0..2, so copies shift by 2 to 2..3 and 3.5..4. They are
  // appended as 3 and 4 and become the new selection.
  app->selected_notes = {1, 0, 9};  // 9 is past the end and ignored
  const Project before = app->project;
  duplicate_selection(*app);
  expect_one_snapshot(*app, 0, before);
  const auto& notes = notes_of(*app, 1, 0);
  ASSERT_EQ(notes.size(), 5u);
  EXPECT_EQ(notes[3], (Note{2, 1, 0.5f, 62}));
  EXPECT_EQ(notes[4], (Note{3.5, 0.5, 0.6f, 64}));
  EXPECT_EQ(app->selected_notes, (std::vector<size_t>{3, 4}));
  EXPECT_EQ(app->focused_note, 4u);
  EXPECT_EQ(app->project.tracks[1].clips[0].length, 4);  // copies end at 4 exactly

  // One short note on a grid of 1: one grid step; the clip grows to cover it.
  app->grid = 1;
  app->selected_notes.clear();
  // This note spans 0.5, which is less than one grid step of 1, so the copy lands at 4. It ends
  // past the clip's length of 4, and the test expects the clip to grow to 8.
  app->focused_note = 2;  // 3..3.5
  duplicate_selection(*app);
  EXPECT_EQ(notes_of(*app, 1, 0).back(), (Note{4, 0.5, 0.8f, 65}));
  EXPECT_EQ(app->project.tracks[1].clips[0].length, 8);
}

TEST(Duplicate, ClipGoesRightAfterItself) {
  auto app = edit_app();
  // 2000 samples at 1000 Hz is 2 s, and at 60 bpm that is 2 beats, so the copy starts at 4 + 2 =
  // 6.
  app->project.tracks[2].clips[0] = make_audio_clip("Take", 4, make_audio_buffer(AudioSamples(2000, 0.1f)));  // 2 beats
  select_clip(*app, 2, 0);
  duplicate_selection(*app);
  const auto& clips = app->project.tracks[2].clips;
  ASSERT_EQ(clips.size(), 2u);
  EXPECT_EQ(clips[1].start, 6);
  EXPECT_EQ(*clips[1].audio(), *clips[0].audio());  // shared samples
  EXPECT_EQ(app->selection, Selection::clip_at(2, 1));

  // A MIDI clip whose note selection names nothing duplicates as a whole.
  select_clip(*app, 0, 0);
  // Clip "A" has one note, so index 4 names nothing and the whole clip is copied to 8 + 4 = 12. It
  // is appended as clip 2.
  app->selected_notes = {4};
  duplicate_selection(*app);
  EXPECT_EQ(app->project.tracks[0].clips[2].start, 12);
  EXPECT_EQ(app->project.tracks[0].clips[2].length, 4);
  EXPECT_EQ(app->selection, Selection::clip_at(0, 2));

  // No selection, a clip index past the end and a track past the end are each refused.
  for (Selection s : {Selection::none(), Selection::clip_at(0, 9), Selection::clip_at(9, 0)}) {
    app->selection = s;
    expect_refused(*app, [&] { duplicate_selection(*app); });
  }
}

TEST(Delete, NotesHighestFirstElseTheClip) {
  auto app = edit_app();
  std::vector<Note> six;
  // Six notes with keys 60..65 at beats 0..5, one note a beat.
  for (uint8_t k = 0; k < 6; ++k) six.push_back({double(k), 1, 0.5f, uint8_t(60 + k)});
  app->project.tracks[0].clips[0] = make_midi_clip("A", 0, 8, six);
  select_clip(*app, 0, 0);
  // Selected {5, 2, 2} removes notes 5 and 2 (keys 65 and 62). Deleting the highest index first
  // keeps the lower index valid.
  app->selected_notes = {5, 2, 2};
  app->focused_note = 2;
  delete_selection(*app);
  std::vector<uint8_t> keys;
  for (const Note& n : notes_of(*app, 0, 0)) keys.push_back(n.key);
  EXPECT_EQ(keys, (std::vector<uint8_t>{60, 61, 63, 64}));
  EXPECT_EQ(app->selection, Selection::clip_at(0, 0));
  EXPECT_FALSE(app->focused_note);
  EXPECT_TRUE(app->selected_notes.empty());

  // "A" at index 0 goes, so "B" shifts down to index 0.
  delete_selection(*app);  // no notes selected: the clip goes
  EXPECT_EQ(app->project.tracks[0].clips.size(), 1u);
  EXPECT_EQ(app->project.tracks[0].clips[0].name, "B");
  EXPECT_FALSE(app->selection.has_clip);
  EXPECT_EQ(app->undo_stack.size(), 2u);

  // A stale selection still snapshots, removes nothing and clears what it held.
  const Project before = app->project;
  // Clip 5 does not exist. The call still pushes a snapshot and clears the note selection but
  // keeps the clip selection, and the next call clears that too.
  app->selection = Selection::clip_at(0, 5);
  app->selected_notes = {0};
  delete_selection(*app);
  EXPECT_EQ(app->undo_stack.size(), 3u);
  EXPECT_TRUE(test::projects_equal(app->project, before));
  EXPECT_TRUE(app->selected_notes.empty());
  EXPECT_TRUE(app->selection.has_clip);
  delete_selection(*app);
  EXPECT_FALSE(app->selection.has_clip);
  expect_refused(*app, [&] { delete_selection(*app); });  // no selection at all
}

TEST(Copy, FocusedNoteElseWholeClip) {
  auto app = edit_app();
  select_clip(*app, 1, 0);
  // With several notes selected and none focused, the whole clip is copied.
  app->selected_notes = {0, 1, 2};
  EXPECT_TRUE(copy_selection(*app));
  EXPECT_EQ(app->status, "Clip copied. Move the playhead and press Ctrl+V.");
  ASSERT_TRUE(std::holds_alternative<ClipboardClip>(app->clipboard));
  EXPECT_EQ(std::get<ClipboardClip>(app->clipboard).clip, app->project.tracks[1].clips[0]);

  app->focused_note = 1;
  EXPECT_TRUE(copy_selection(*app));
  EXPECT_EQ(app->status, "Note copied.");
  EXPECT_EQ(std::get<ClipboardNotes>(app->clipboard).notes, (std::vector<Note>{{1.5, 0.5, 0.6f, 64}}));

  // A clip index past the end returns false and leaves the status unchanged, unlike an empty
  // selection, which sets a message.
  app->selection = Selection::clip_at(1, 4);
  app->status = "kept";
  EXPECT_FALSE(copy_selection(*app));
  EXPECT_EQ(app->status, "kept");
  app->selection = Selection::none();
  EXPECT_FALSE(copy_selection(*app));
  EXPECT_EQ(app->status, "Nothing selected to copy.");
  EXPECT_TRUE(app->undo_stack.empty());
}

TEST(Cut, DeletesExactlyWhatItCopied) {
  // Several notes selected, none focused: the clip is copied, so the clip is what goes.
  auto app = edit_app();
  select_clip(*app, 1, 0);
  app->selected_notes = {0, 1, 2};
  const Clip whole = app->project.tracks[1].clips[0];
  cut_selection(*app);
  EXPECT_EQ(app->status, "Cut.");
  EXPECT_EQ(std::get<ClipboardClip>(app->clipboard).clip, whole);
  EXPECT_TRUE(app->project.tracks[1].clips.empty());
  EXPECT_FALSE(app->selection.has_clip);
  EXPECT_EQ(app->undo_stack.size(), 1u);

  // Several selected and one focused: only the focused note is copied and removed.
  auto b = edit_app();
  select_clip(*b, 1, 0);
  b->selected_notes = {0, 1, 2};
  b->focused_note = 1;
  cut_selection(*b);
  EXPECT_EQ(std::get<ClipboardNotes>(b->clipboard).notes, (std::vector<Note>{{1.5, 0.5, 0.6f, 64}}));
  EXPECT_EQ(notes_of(*b, 1, 0), (std::vector<Note>{{0, 1, 0.5f, 62}, {3, 0.5, 0.8f, 65}}));
  EXPECT_EQ(b->selection, Selection::clip_at(1, 0));
  EXPECT_FALSE(b->focused_note);
  EXPECT_TRUE(b->selected_notes.empty());

  // Nothing copied: nothing deleted, copy's text stays.
  b->selection = Selection::none();
  // The cut reuses copy's refusal, so copy's message is what remains.
  expect_refused(*b, [&] { cut_selection(*b); });
  EXPECT_EQ(b->status, "Nothing selected to copy.");
}

TEST(Paste, NotesLandOnTheQuarterBeatAtThePlayhead) {
  struct Case {
    double playhead;
    double first_start;
  } cases[] = {{6.3, 2.25}, {6.125, 2.25}, {1, 0}, {4, 0}};
  for (const Case& c : cases) {
    auto app = edit_app();
    app->project.tracks[0].clips[0].start = 4;
    app->clipboard = ClipboardNotes{{{5, 1, 0.3f, 70}, {4.5, 0.5, 0.4f, 71}}};  // lowest start 4.5
    select_clip(*app, 0, 0);
    app->selected_notes = {0};
    app->playhead = c.playhead;
    paste_clipboard(*app);
    EXPECT_EQ(app->status, "Note pasted.");
    const auto& notes = notes_of(*app, 0, 0);
    ASSERT_EQ(notes.size(), 3u);
    // Pasted notes keep their offsets from the lowest start: 5 is 0.5 after 4.5. They are appended
    // after the clip's one note.
    EXPECT_EQ(notes[1], (Note{c.first_start + 0.5, 1, 0.3f, 70})) << c.playhead;
    EXPECT_EQ(notes[2], (Note{c.first_start, 0.5, 0.4f, 71}));
    EXPECT_EQ(app->focused_note, 2u);
    EXPECT_EQ(app->selected_notes, std::vector<size_t>{0});
    EXPECT_EQ(app->project.tracks[0].clips[0].length, 4);
    EXPECT_TRUE(std::holds_alternative<ClipboardNotes>(app->clipboard));  // can paste again
  }
  auto app = edit_app();
  app->clipboard = ClipboardNotes{{{0, 1, 0.3f, 70}}};
  // No selection, an audio clip and a missing clip all give the same refusal.
  for (Selection s : {Selection::none(), Selection::clip_at(2, 0), Selection::clip_at(0, 8)}) {
    app->selection = s;
    expect_refused(*app, [&] { paste_clipboard(*app); });
    EXPECT_EQ(app->status, "Select a MIDI clip to paste notes into.");
  }
  app->clipboard = ClipboardEmpty{};
  expect_refused(*app, [&] { paste_clipboard(*app); });
  EXPECT_EQ(app->status, "Clipboard is empty.");
}

TEST(Paste, ClipGoesToAMatchingTrack) {
  auto app = edit_app();
  select_clip(*app, 1, 0);
  ASSERT_TRUE(copy_selection(*app));
  // 7.9 lands at 8, and the target track becomes current.
  app->current_track = 2;  // audio: the MIDI clip goes to the first instrument track
  app->playhead = 7.9;
  paste_clipboard(*app);
  EXPECT_EQ(app->status, "Clip pasted at the playhead.");
  ASSERT_EQ(app->project.tracks[0].clips.size(), 3u);
  EXPECT_EQ(app->project.tracks[0].clips[2].start, 8);
  EXPECT_EQ(app->selection, Selection::clip_at(0, 2));
  EXPECT_EQ(app->current_track, 0u);
  app->current_track = 1;
  // A playhead before 0 places the clip at 0.
  app->playhead = -3;
  paste_clipboard(*app);
  ASSERT_EQ(app->project.tracks[1].clips.size(), 2u);
  EXPECT_EQ(app->project.tracks[1].clips[1].start, 0);
  // Independent copies.
  app->project.tracks[1].clips[1].notes()->at(0).key = 1;
  EXPECT_EQ(app->project.tracks[0].clips[2].notes()->at(0).key, 62);

  // An audio clip goes to an audio track; without one the paste is refused.
  select_clip(*app, 2, 0);
  ASSERT_TRUE(copy_selection(*app));
  app->current_track = 0;
  paste_clipboard(*app);
  EXPECT_EQ(app->project.tracks[2].clips.size(), 2u);
  EXPECT_EQ(*app->project.tracks[2].clips[1].audio(), *app->project.tracks[2].clips[0].audio());
  // With the only audio track gone, no track can take the audio clip. The undo stack is emptied
  // along with it.
  app->project.tracks.pop_back();
  app->undo_stack.clear();
  expect_refused(*app, [&] { paste_clipboard(*app); });
  EXPECT_EQ(app->status, "No compatible track to paste into.");
}

}  // namespace
}  // namespace quivertane
