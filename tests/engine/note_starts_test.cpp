#include <gtest/gtest.h>

#include <algorithm>
#include <functional>
#include <limits>
#include <random>
#include <string>
#include <tuple>
#include <vector>

#include "engine/engine_callback.h"
#include "engine/renderer.h"
#include "engine/transport.h"
#include "model/numeric.h"

namespace quivertane {
namespace {

constexpr double NaN = std::numeric_limits<double>::quiet_NaN();

using Started = std::tuple<size_t, size_t, size_t, uint64_t>;  // track, clip, note, frame

// The rule a block used to follow, kept as the reference: every note of every clip looked at,
// clip by clip and note by note in list order, those before the clip's end whose frame lies in
// the block started.
std::vector<Started> reference_starts(const Project& p, uint64_t start, size_t frames) {
  const double frames_per_beat = static_cast<double>(p.sample_rate) * (60.0 / p.bpm);
  std::vector<Started> out;
  for (size_t t = 0; t < p.tracks.size(); ++t) {
    for (size_t c = 0; c < p.tracks[t].clips.size(); ++c) {
      const Clip& clip = p.tracks[t].clips[c];
      const std::vector<Note>* notes = clip.notes();
      if (!notes) continue;
      for (size_t n = 0; n < notes->size(); ++n) {
        const Note& note = (*notes)[n];
        if (note.start >= clip.length) continue;
        const uint64_t f = saturating_cast<uint64_t>((clip.start + note.start) * frames_per_beat);
        if (f < start || f - start >= frames) continue;
        out.emplace_back(t, c, n, f);
      }
    }
  }
  return out;
}

std::vector<Started> indexed_starts(const Project& p, NoteStarts& ns, uint64_t start, size_t frames) {
  std::vector<Started> out;
  for (size_t t = 0; t < p.tracks.size(); ++t) {
    each_note_start(p.tracks[t], t, ns, start, frames, [&](size_t c, const Note& note, uint64_t f) {
      out.emplace_back(t, c, static_cast<size_t>(&note - p.tracks[t].clips[c].notes()->data()), f);
    });
  }
  return out;
}

Note note_at(Beat start, uint8_t key = 60) { return {start, 0.5, 0.8f, key}; }

// Notes on a sixteenth grid over `beats`, two to a step (chords), shuffled when `seed` is not 0.
std::vector<Note> grid_notes(double beats, unsigned seed) {
  std::vector<Note> notes;
  for (double b = 0; b < beats; b += 0.25) {
    notes.push_back(note_at(b, 60));
    notes.push_back(note_at(b, 64));
  }
  if (seed) std::shuffle(notes.begin(), notes.end(), std::mt19937(seed));
  return notes;
}

Project song(std::vector<std::vector<Clip>> tracks, double bpm = 120, float rate = 48000) {
  Project p;
  p.bpm = bpm;
  p.sample_rate = rate;
  for (auto& clips : tracks) {
    Track t = new_track("T", instruments::SYNTH_LEAD, p.tracks.size());
    t.clips = std::move(clips);
    p.tracks.push_back(std::move(t));
  }
  return p;
}

struct Case {
  std::string what;
  Project project;
};

std::vector<Case> cases() {
  std::vector<Case> c;
  c.push_back({"in order, chords", song({{make_midi_clip("A", 2, 16, grid_notes(16, 0))}})});
  c.push_back({"shuffled, chords", song({{make_midi_clip("A", 2, 16, grid_notes(16, 7))}})});
  std::vector<Note> reversed = grid_notes(16, 0);
  std::reverse(reversed.begin(), reversed.end());
  c.push_back({"reversed", song({{make_midi_clip("A", 0, 16, reversed)}})});
  // At the clip's end and past it (silent), just before it, and a note at a negative or NaN
  // beat (frame 0) listed after later ones.
  c.push_back({"clip end and odd starts",
               song({{make_midi_clip("A", 1, 4, {note_at(4.0), note_at(3.999), note_at(9), note_at(1), note_at(-1), note_at(NaN), note_at(0)})}})});
  // Overlapping clips, an audio clip between them, and a second track with an unsorted clip.
  Clip audio = make_audio_clip("Take", 0, make_audio_buffer(std::vector<float>(100, 0.5f)));
  c.push_back({"several clips and tracks",
               song({{make_midi_clip("A", 0, 8, grid_notes(8, 3)), audio, make_midi_clip("B", 4, 8, grid_notes(8, 0))},
                     {make_midi_clip("C", 0.1, 12, grid_notes(12, 11)), make_midi_clip("Empty", 0, 4)}})});
  // A tempo and rate that put beats between frames.
  c.push_back({"odd tempo", song({{make_midi_clip("A", 0.3, 16, grid_notes(16, 5))}}, 97.3, 44100)});
  return c;
}

// Blocks as the stream and the mixdown ask for them: a walk in blocks of several sizes (and of
// none), loop wraps back to a loop start, seeks anywhere, the mixdown's 512-frame walk.
std::vector<std::pair<uint64_t, size_t>> blocks() {
  std::vector<std::pair<uint64_t, size_t>> b;
  for (size_t size : {size_t{1}, size_t{7}, size_t{256}, size_t{512}, size_t{4096}}) {
    for (uint64_t at = 0; at < 48000 * 10; at += size) b.emplace_back(at, size);
  }
  // A loop of beats 2..6 at 120 BPM and 48 kHz played in 512-frame buffers: the chunk up to the
  // loop's end, then on from its start.
  const uint64_t loop_start = 48000, loop_end = 144000;
  uint64_t at = 100000;
  for (int i = 0; i < 2000; ++i) {
    size_t chunk = 512;
    if (at + chunk >= loop_end) chunk = static_cast<size_t>(loop_end - at);
    b.emplace_back(at, chunk);
    at = at + chunk == loop_end ? loop_start : at + chunk;
  }
  std::mt19937_64 rng(42);
  for (int i = 0; i < 2000; ++i) b.emplace_back(rng() % 500000, static_cast<size_t>(rng() % 3000));
  b.emplace_back(std::numeric_limits<uint64_t>::max() - 10, 10);
  b.emplace_back(0, 0);
  return b;
}

TEST(NoteStarts, EveryBlockStartsTheNotesOfTheOldRuleInItsOrder) {
  const auto walk = blocks();
  for (Case& c : cases()) {
    NoteStarts ns;
    build_note_starts(c.project, ns);
    size_t started = 0;
    for (const auto& [at, frames] : walk) {
      const std::vector<Started> want = reference_starts(c.project, at, frames);
      ASSERT_EQ(indexed_starts(c.project, ns, at, frames), want) << c.what << ", block at " << at << " of " << frames;
      started += want.size();
    }
    EXPECT_GT(started, 0u) << c.what;
  }
}

// One index serves one song: built again, in the same lists, for a changed one.
TEST(NoteStarts, RebuiltForAChangedSongInTheSameLists) {
  Project p = song({{make_midi_clip("A", 0, 16, grid_notes(16, 0))}});
  NoteStarts ns;
  build_note_starts(p, ns);
  p.bpm = 60;
  p.tracks[0].clips[0].notes()->push_back(note_at(0.1));
  std::shuffle(p.tracks[0].clips[0].notes()->begin(), p.tracks[0].clips[0].notes()->end(), std::mt19937(1));
  build_note_starts(p, ns);
  for (uint64_t at = 0; at < 48000 * 20; at += 512)
    ASSERT_EQ(indexed_starts(p, ns, at, 512), reference_starts(p, at, 512)) << at;
}

// A publish keeps the live index where the song's notes start where they did and takes an
// unchanged clip's entries from it otherwise: either way the index is the one a build from
// nothing gives, entry for entry, and the blocks start the notes of the old rule.
TEST(NoteStarts, APublishKeepsOrTakesOverOnlyEntriesThatStillHold) {
  const auto base = [] {
    return song({{make_midi_clip("A", 0, 8, grid_notes(8, 3)), make_midi_clip("B", 8, 8, grid_notes(8, 0))},
                 {make_midi_clip("C", 0.5, 4, {note_at(1), note_at(3.5), note_at(0.25), note_at(4)})}});
  };
  const auto first_note = [](Project& p, size_t t, size_t c) -> Note& { return p.tracks[t].clips[c].notes()->at(0); };
  struct Edit {
    std::string what;
    bool kept;  // nothing the index reads changed
    std::function<void(Project&)> apply;
  };
  const std::vector<Edit> edits = {
      {"velocity, key and length", true, [&](Project& p) { first_note(p, 0, 1) = {first_note(p, 0, 1).start, 3, 0.1f, 90}; }},
      {"fader, mute and name", true, [](Project& p) { p.tracks[1].volume = 0.2f; p.tracks[0].mute = true; p.tracks[0].name = "N"; }},
      {"a note moved in an unsorted clip", false, [&](Project& p) { first_note(p, 0, 0).start = 7.75; }},
      {"a note moved past its clip's end", false, [&](Project& p) { first_note(p, 1, 0).start = 4.5; }},
      {"a clip moved", false, [](Project& p) { p.tracks[0].clips[1].start = 9; }},
      {"a clip shortened", false, [](Project& p) { p.tracks[1].clips[0].length = 3.5; }},
      {"a note added", false, [](Project& p) { p.tracks[0].clips[1].notes()->push_back(note_at(0.1)); }},
      {"a note removed", false, [](Project& p) { p.tracks[1].clips[0].notes()->pop_back(); }},
      {"a NaN start", false, [&](Project& p) { first_note(p, 1, 0).start = NaN; }},
      {"the tempo", false, [](Project& p) { p.bpm = 97.3; }},
      {"the rate", false, [](Project& p) { p.sample_rate = 44100; }},
      {"a clip added", false, [](Project& p) { p.tracks[1].clips.push_back(make_midi_clip("D", 2, 4, grid_notes(4, 9))); }},
      {"a track removed", false, [](Project& p) { p.tracks.erase(p.tracks.begin()); }},
  };
  for (const Edit& e : edits) {
    EngineShared engine;
    Project p = base();
    publish_project(engine, p);
    publish_project(engine, p);  // the spare's lists are in use too
    const NoteStart* live = engine.note_starts.starts.data();
    e.apply(p);
    publish_project(engine, p);
    NoteStarts fresh;
    build_note_starts(engine_snapshot(p), fresh);
    const NoteStarts& ns = engine.note_starts;
    EXPECT_EQ(ns.starts.data() == live, e.kept) << e.what;
    ASSERT_EQ(ns.starts.size(), fresh.starts.size()) << e.what;
    for (size_t i = 0; i < fresh.starts.size(); ++i) {
      EXPECT_EQ(ns.starts[i].frame, fresh.starts[i].frame) << e.what << " " << i;
      EXPECT_EQ(ns.starts[i].note, fresh.starts[i].note) << e.what << " " << i;
    }
    ASSERT_EQ(ns.clips.size(), fresh.clips.size()) << e.what;
    for (size_t i = 0; i < fresh.clips.size(); ++i) {
      EXPECT_EQ(ns.clips[i].first, fresh.clips[i].first) << e.what;
      EXPECT_EQ(ns.clips[i].last, fresh.clips[i].last) << e.what;
      EXPECT_EQ(ns.clips[i].in_order, fresh.clips[i].in_order) << e.what;
    }
    EXPECT_EQ(ns.track_clips, fresh.track_clips) << e.what;
    EXPECT_EQ(ns.track_order, fresh.track_order) << e.what;
    EXPECT_EQ(ns.order.size(), fresh.order.size()) << e.what;
    for (uint64_t at = 0; at < 48000 * 10; at += 512)
      ASSERT_EQ(indexed_starts(*engine.project, engine.note_starts, at, 512), reference_starts(p, at, 512)) << e.what;
  }
}

// The live stream starts notes from the index the publish built for the song it plays, so a
// new tempo moves them; a snapshot put in place without a publish still starts its own notes.
TEST(NoteStarts, TheStreamStartsTheNotesOfTheSnapshotItPlays) {
  constexpr float RATE = 48000;
  EngineShared engine;
  AnalyzerBuffer analyzer;
  Project p = song({{make_midi_clip("A", 0, 8, {note_at(1.0)})}}, 120, RATE);
  std::vector<float> out(2 * 30000);  // 0.625 s: beat 1 at 120 BPM, not at 60
  auto voices_after_callback = [&] {
    engine.position = 0;
    engine.playing = true;
    engine.renderer.voices.keep_if([](size_t, Voice&) { return false; });
    engine_audio_callback(engine, analyzer, out.data(), out.size(), 2);
    return engine.renderer.voices.size();
  };
  publish_project(engine, p);
  EXPECT_EQ(voices_after_callback(), 1u);
  p.bpm = 60;
  publish_project(engine, p);
  EXPECT_EQ(voices_after_callback(), 0u);
  p.bpm = 120;
  engine.project = std::make_shared<const Project>(engine_snapshot(p));  // no publish
  EXPECT_EQ(voices_after_callback(), 1u);
}

}  // namespace
}  // namespace quivertane
