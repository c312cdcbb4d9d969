/*
 * Tests the snapshots that make_undo_snapshot builds from a project, optionally against the
 * previous snapshot, and that restore_project turns back into a project. Each edit in a table is
 * applied to a copy of a song with long note clips, automation and two audio clips on one buffer,
 * and both the old and the new snapshot must restore exactly. A random walk of sixty pushes is
 * then undone and redone state by state. Finally, a heap measurement bounds what a hundred
 * single-note steps cost on a hundred-thousand-note song.
 */
#include <gtest/gtest.h>

#include <functional>
#include <random>

#include "edit/undo.h"
#include "model/undo_snapshot.h"
#include "support/heap_in_use.h"
#include "support/project_equality.h"
#include "support/test_app.h"

namespace quivertane {
namespace {

// Builds n notes a quarter beat apart with lengths of 0.25 to 1 beat, velocities of 0 to 1 and
// keys of 24 to 103. The seed makes each clip's notes distinct but repeatable.
std::vector<Note> notes(size_t n, uint32_t seed) {
  std::mt19937 rng(seed);
  std::vector<Note> out(n);
  for (size_t i = 0; i < n; ++i)
    out[i] = {0.25 * static_cast<double>(i), 0.25 * static_cast<double>(1 + rng() % 4),
              static_cast<float>(rng() % 128) / 127.0f, static_cast<uint8_t>(24 + rng() % 80)};
  return out;
}

// Every kind of piece: long clips of notes, automation, audio clips sharing one buffer.
Project song() {
  Project p;
  p.bpm = 120;
  p.sample_rate = 1000;
  p.loop_region = LoopRegion{4, 12, true};
  for (uint32_t t = 0; t < 3; ++t) {
    Track track = new_track("T" + std::to_string(t), static_cast<InstrumentId>(t), t);
    AutomationLane lane{"volume", {}};
    for (int i = 0; i < 300; ++i) lane.points.push_back({static_cast<double>(i), static_cast<float>(i % 7) / 7});
    track.automation_lanes.push_back(std::move(lane));
    // Clip c starts at 16c beats and seeds its notes with t * 3 + c, so all nine clips differ; for
    // example, track 1's last clip uses seed 5.
    for (uint32_t c = 0; c < 3; ++c) track.clips.push_back(make_midi_clip("C", 16.0 * c, 16, notes(500, t * 3 + c)));
    p.tracks.push_back(std::move(track));
  }
  Track audio = new_track("Vox", AUDIO_TRACK, 3);
  // One buffer serves both clips; the buffer-replacing edit and the audio check at the end rely on
  // clips 0 and 1 of track 3 sharing it.
  const AudioBuffer take = make_audio_buffer(AudioSamples(1000, 0.5f));
  audio.clips.push_back(make_audio_clip("Take", 0, take));
  audio.clips.push_back(make_audio_clip("Take copy", 8, take));
  p.tracks.push_back(std::move(audio));
  return p;
}

// Dereferences the note list of clip c on track t; each clip of song()'s first three tracks has
// one.
std::vector<Note>& notes_of(Project& p, size_t t, size_t c) { return *p.tracks[t].clips[c].notes(); }

struct Edit {
  const char* what;
  std::function<void(Project&)> apply;
};
// A function-local static builds the table once and shares it between both tests. Each edit
// indexes into song() directly; for example, removing note 123 needs clip (2, 1)'s 500 notes.
const std::vector<Edit>& edits() {
  static const std::vector<Edit> all = {
      {"nothing", [](Project&) {}},
      {"one note's velocity", [](Project& p) { notes_of(p, 1, 2)[250].velocity = 0.125f; }},
      {"a note inserted in front", [](Project& p) { notes_of(p, 0, 0).insert(notes_of(p, 0, 0).begin(), Note{0, 1, 1, 60}); }},
      {"a note removed in the middle", [](Project& p) { notes_of(p, 2, 1).erase(notes_of(p, 2, 1).begin() + 123); }},
      {"notes appended", [](Project& p) { for (int i = 0; i < 40; ++i) notes_of(p, 0, 2).push_back({100.0 + i, 1, 1, 70}); }},
      {"an automation point moved", [](Project& p) { p.tracks[1].automation_lanes[0].points[150].value = 1; }},
      {"a lane added", [](Project& p) { p.tracks[0].automation_lanes.push_back({"pan", {{1, -1}}}); }},
      {"a clip renamed", [](Project& p) { p.tracks[0].clips[1].name = "Renamed"; }},
      {"a clip moved", [](Project& p) { p.tracks[2].clips[0].start = 64; }},
      {"a clip removed", [](Project& p) { p.tracks[1].clips.erase(p.tracks[1].clips.begin()); }},
      {"a clip duplicated", [](Project& p) { p.tracks[1].clips.push_back(p.tracks[1].clips[0]); }},
      {"a track removed", [](Project& p) { p.tracks.erase(p.tracks.begin() + 1); }},
      {"two tracks swapped", [](Project& p) { std::swap(p.tracks[0], p.tracks[2]); }},
      {"a track added", [](Project& p) { p.tracks.push_back(new_track("New", instruments::PLUCK, 4)); }},
      {"a track's settings", [](Project& p) { p.tracks[2].volume = 0.3f, p.tracks[2].effect_settings.reverb.on = true; }},
      {"an audio buffer replaced", [](Project& p) { p.tracks[3].clips[1].content = AudioContent{make_audio_buffer({0.25f})}; }},
      {"tempo and loop", [](Project& p) { p.bpm = 90, p.loop_region.reset(); }},
      {"everything removed", [](Project& p) { p.tracks.clear(); }},
  };
  return all;
}

// The first snapshot is a full one of the song, and the second is built against it after the edit.
// Both must still restore, so what the second shares must not alter the first.
TEST(UndoSnapshot, RestoresExactlyWhateverChanged) {
  for (const Edit& e : edits()) {
    const Project before = song();
    const UndoSnapshot first = make_undo_snapshot(before);
    Project after = before;
    e.apply(after);
    // Passing &first lets the new snapshot reuse the pieces of first that the edit left unchanged.
    const UndoSnapshot second = make_undo_snapshot(after, &first);
    EXPECT_TRUE(test::projects_equal(restore_project(second), after)) << e.what;
    EXPECT_TRUE(test::projects_equal(restore_project(first), before)) << e.what;
  }
  // Audio is never copied: restored clips hold the very buffer they were made with.
  const Project p = song();
  const Project back = restore_project(make_undo_snapshot(p));
  // Clip 1 is compared with clip 0's original buffer, checking that both restored clips still hold
  // the single shared take.
  EXPECT_EQ(*back.tracks[3].clips[0].audio(), *p.tracks[3].clips[0].audio());
  EXPECT_EQ(*back.tracks[3].clips[1].audio(), *p.tracks[3].clips[0].audio());
}

TEST(UndoSnapshot, UndoAndRedoWalkThroughRandomEditsExactly) {
  auto app = test::make_test_app(song());
  std::mt19937 rng(7);
  // states[0] is the start, and after step i states[i + 1] holds what the app has, so undo walks
  // the list backwards and redo forwards.
  std::vector<Project> states{app->project};
  for (int i = 0; i < 60; ++i) {
    // push_undo records the project before it is replaced, so each undo returns the previous entry
    // of states. Sixty pushes stay within the 100-step depth, so none is dropped.
    push_undo(*app);
    // Each state is the song with one of the edits and one more note changed.
    Project next = song();
    edits()[rng() % edits().size()].apply(next);
    // The index stays below the 500 notes of clip 0. The emptiness check covers the "everything
    // removed" edit, which leaves no track 0.
    if (!next.tracks.empty()) notes_of(next, 0, 0)[rng() % 400].start = i;
    app->project = std::move(next);
    states.push_back(app->project);
  }
  // With 61 states, undo targets states 59 down to 0, and redo then climbs back from 1 to 60.
  for (size_t i = states.size() - 1; i > 0; --i) {
    undo(*app);
    ASSERT_TRUE(test::projects_equal(app->project, states[i - 1])) << "undo to state " << i - 1;
  }
  for (size_t i = 1; i < states.size(); ++i) {
    redo(*app);
    ASSERT_TRUE(test::projects_equal(app->project, states[i])) << "redo to state " << i;
  }
}

// 100 steps, each changing, inserting or removing one note of a 100,000-note song, whether
// the notes sit in one clip or in a hundred.
TEST(UndoSnapshot, AStepCostsWhatItChanged) {
  // One clip of 100,000 notes or a hundred clips of 1,000 each, so sharing is checked both within
  // one long note list and across many clips.
  for (const size_t clips : {size_t{1}, size_t{100}}) {
    Project p;
    Track t = new_track("Keys", instruments::GRAND_PIANO, 0);
    for (size_t c = 0; c < clips; ++c)
      t.clips.push_back(make_midi_clip("C", 0, 4, notes(100000 / clips, static_cast<uint32_t>(c))));
    p.tracks.push_back(std::move(t));
    std::mt19937 rng(3);
    std::vector<UndoSnapshot> history{make_undo_snapshot(p)};
    // Measured after the first full snapshot, so only the edits and the hundred step snapshots
    // count.
    const size_t before = test::heap_in_use();
    for (int step = 0; step < 100; ++step) {
      std::vector<Note>& n = notes_of(p, 0, rng() % clips);
      const size_t at = rng() % n.size();
      // The steps cycle through change, insert and remove: 34 key changes, 33 inserts and 33
      // removes, so the note count ends where it began.
      switch (step % 3) {
        case 0: n[at].key = static_cast<uint8_t>(n[at].key + 1); break;
        case 1: n.insert(n.begin() + static_cast<std::ptrdiff_t>(at), Note{1, 1, 1, 1}); break;
        default: n.erase(n.begin() + static_cast<std::ptrdiff_t>(at)); break;
      }
      history.push_back(make_undo_snapshot(p, &history.back()));
    }
    // Dividing by 1 << 20 gives MiB. The 8 MB bound spread over 100 steps allows about 80 KB per
    // step.
    const double mb = static_cast<double>(test::heap_in_use() - before) / (1 << 20);
    // A whole copy is 2.3 MB a step; a shared step holds one run of notes and the lists above it.
    EXPECT_LT(mb, 8.0) << clips << " clips";
    // The last snapshot, built from a chain of shared steps, must still restore the edited project
    // exactly.
    EXPECT_TRUE(test::projects_equal(restore_project(history.back()), p));
  }
}

}  // namespace
}  // namespace quivertane
