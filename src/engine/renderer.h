#pragma once
// The block renderer: turns a stretch of frames of the song into a stereo master block, keeping
// voices, meter levels and effect states from block to block.
#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <new>
#include <string_view>
#include <vector>

#include "effects/track_effects.h"
#include "engine/voice.h"
#include "engine/voice_list.h"
#include "model/project.h"

namespace quivertane {

// A renderer without a voice pool starts a voice for every note (the offline mixdown).
inline constexpr size_t UNLIMITED_VOICES = SIZE_MAX;

// Where the notes of a song start, in frames, so that a block finds the notes that start in it
// by a search in each clip instead of a look at every note of the song. Built for one song at
// its tempo and rate (the publish builds the live one, outside the audio thread); a change to
// either needs a new one.
struct NoteStart {
  uint64_t frame;  // the note's start frame
  size_t note;     // its position in the clip's list
};
struct ClipStarts {
  size_t first = 0, last = 0;  // its notes' entries in NoteStarts::starts
  bool in_order = true;        // the clip lists these notes in the order of their frames
};
struct NoteStarts {
  // Every clip's notes that can sound (those starting before the clip's end), clip after clip,
  // each clip's ordered by frame, equal frames in list order.
  std::vector<NoteStart> starts;
  std::vector<ClipStarts> clips;    // every clip of every track, track after track
  std::vector<size_t> track_clips;  // per track: its first entry in `clips`; one more at the end
  // A block starts a clip's notes in list order; where the clip's list is not in frame order
  // the block's notes are put back in list order here. Each track has its own room, as large as
  // its largest such clip, so that tracks may render on different threads at once.
  std::vector<size_t> order;
  std::vector<size_t> track_order;  // per track: its room's first entry in `order`
};

// The renderer's state that lives from block to block; the live one sits in EngineShared and
// every mixdown makes its own. Per-track lists are indexed by track position.
struct Renderer {
  VoiceList voices;                           // sounding voices, in the order they started
  std::vector<float> levels;                  // decaying meter level per track
  std::vector<float> master_left, master_right;  // the last block's stereo result, unclipped
  std::vector<float> track_peaks;             // each track's output peak in the last block
  std::vector<std::vector<float>> track_left, track_right;  // tracks' signals before volume and pan
  std::vector<uint8_t> track_written;         // per track: the last block wrote its signals
  std::vector<TrackEffects> track_effects;    // effect state per track position
  float effects_rate = 0.0f;                  // rate the effect states were built at
  NoteStarts own_starts;                      // built per block by the render_block without one
  // Most voices at once. The live renderer's pool is reserved before its stream starts, so
  // starting a voice on the audio thread never allocates; a full pool takes over its quietest
  // released voice.
  size_t voice_capacity = UNLIMITED_VOICES;
};

// Adds a voice: appended while the pool has room, else in place of the quietest released voice
// (a release tail on its way out); false, and nothing changes, when every voice is still held.
bool add_voice(Renderer& renderer, const Voice& voice);
// The same for the voice `make()` returns, built where it goes and only when it has a place.
template <class Make>
bool add_voice_made(Renderer& renderer, Make&& make);

// How loud a voice sounds now, before its recipe: gain, amplitude and release factor.
float voice_level(const Voice& voice);

// Fills `starts` for `project`, reusing its lists' room. Given `before`, the index built for the
// song `was`, a clip whose notes start where they did there takes its entries from it instead
// of working them out again (the same entries); `before` is another index than `starts`.
void build_note_starts(const Project& project, NoteStarts& starts, const Project* was = nullptr,
                       const NoteStarts* before = nullptr);
// Whether an index built for `was` is the one `now` would get: the same frames per beat, tracks
// and clips, and every clip's start, length and notes' starts (what else a note holds is not in
// the index).
bool same_note_starts(const Project& was, const Project& now);

// Calls each(c, note, frame) for every note of clip c of `track` (at position t of the song
// `starts` was built for) whose start frame lies in start .. start+frames-1, in the order a
// block starts their voices: clip by clip, each clip's notes in list order. A search finds
// them; only a block whose notes the clip lists out of frame order sorts them back.
template <class Each>
void each_note_start(const Track& track, size_t t, NoteStarts& starts, uint64_t start, size_t frames, Each&& each);

// Renders frames start .. start+frames-1 of `project` into renderer.master_left/right.
// Not playing: no note starts and no audio clip plays; existing voices and effect tails go on.
// A renderer not yet shaped for the project (its track count, its rate, effects switched on)
// is shaped first, which allocates: the live one is shaped by the publish (below) instead.
// `starts` must have been built for `project` as it is now.
void render_block(Renderer& renderer, const Project& project, NoteStarts& starts, uint64_t start, bool playing,
                  size_t frames);
// The same for a caller without an index of the song's notes (a song rendered once, a test):
// the renderer builds its own for every block it plays, which costs a look at every note.
void render_block(Renderer& renderer, const Project& project, uint64_t start, bool playing,
                  size_t frames);

// The offline mixdown renders each track over a run of blocks at a time, the tracks side by
// side on worker threads, as they are independent until the master sum; the runs then sum in
// track order, frame by frame as render_block does, so the result is the same bit for bit.
// This is the per-track state such runs carry in place of the renderer's voice list.
struct TrackRuns {
  NoteStarts starts;              // where the song's notes start
  std::vector<VoiceList> voices;  // per track position, in the order they started
  std::vector<uint8_t> dirty;              // per track: its block buffers may hold samples
  bool any_solo = false;                   // some track is soloed, decided once for the song
};

// Shapes `renderer` (a mixdown's own) and `runs` for `project` and blocks of `block` frames.
void prepare_track_runs(Renderer& renderer, const Project& project, size_t block, TrackRuns& runs);

// Renders track `t` over frames start .. start+frames-1, playing, in blocks of `block` frames,
// as render_block would, into out_left/right (`frames` samples after volume and pan; left
// untouched for a track that is not heard). Touches only track t's state, so tracks may run
// on different threads at once; one track's runs go in order.
void render_track_run(Renderer& renderer, const Project& project, size_t t, uint64_t start, size_t frames,
                      size_t block, TrackRuns& runs, float* out_left, float* out_right);

// The master of `frames` frames from every track's run (track t's at t * stride): the heard
// tracks summed in track order.
void sum_track_runs(const Project& project, const float* tracks_left, const float* tracks_right, size_t stride,
                    size_t frames, float* master_left, float* master_right);

// What a publish needs to know of the live renderer, read under the engine lock.
struct RendererShape {
  size_t tracks = 0;
  float effects_rate = 0.0f;
  size_t block_capacity = 0;         // frames the block buffers hold without growing
  std::vector<uint8_t> reverb_lines;  // per track position: its reverb lines exist
  std::vector<uint8_t> delay_lines;   // per track position: its delay lines exist
};
RendererShape renderer_shape(const Renderer& renderer);
// The same into `shape` without allocating, for use under the engine lock: false, with `shape`
// unchanged, when its lists lack the room for the renderer's track count.
bool read_renderer_shape(const Renderer& renderer, RendererShape& shape);

// The per-track state a renderer of `shape` lacks for `project`, built off the audio thread:
// lists for a new track count, the effect state of new positions, and the reverb and delay
// lines of effects switched on where the positions have none yet.
struct RendererParts {
  bool needed = false;   // false: the renderer has all it needs, install changes nothing
  bool rebuilt = false;  // a new rate: every position's effect state is new
  bool resized = false;  // a new track count: the per-track lists below replace the old ones
  float rate = 0.0f;
  std::vector<TrackEffects> track_effects;  // one per position; kept positions hold only lines
  std::vector<float> levels, track_peaks;
  std::vector<std::vector<float>> track_left, track_right;
  std::vector<uint8_t> track_written;
};
RendererParts build_renderer_parts(const RendererShape& shape, const Project& project);

// Puts `parts` in place under the engine lock, without allocating or freeing; `parts` then holds
// what was replaced, for the caller to free after the unlock. False, with nothing changed, when
// the renderer no longer has the shape the parts were built for.
bool install_renderer_parts(Renderer& renderer, const RendererShape& shape, RendererParts& parts);

// A lane's value at `beat`: flat outside its points, linear between neighbours, `fallback` when
// it has no points. `hint` carries the last position between calls, so reading at rising beats
// costs constant time per call; any other beat costs a binary search. The pair used is the first
// around `beat` for points in ascending order, as the model keeps them; in a list out of order it
// is a pair around `beat`, not necessarily the first.
float automation_value(const std::vector<AutomationPoint>& points, double beat, float fallback,
                       size_t& hint);

// The first lane named `name` of the track (only the first counts, even when empty), or null.
const AutomationLane* find_lane(const Track& track, std::string_view name);

// The released voice a full pool gives up for a new one: the quietest, or null when every
// voice is still held.
Voice* quietest_released_voice(Renderer& renderer);

template <class Each>
void each_note_start(const Track& track, size_t t, NoteStarts& ns, uint64_t start, size_t frames, Each&& each) {
  const size_t first_clip = ns.track_clips[t];
  for (size_t c = 0; c < track.clips.size(); ++c) {
    const std::vector<Note>* notes = track.clips[c].notes();
    const ClipStarts& cs = ns.clips[first_clip + c];
    if (!notes || cs.first == cs.last) continue;
    const NoteStart* first = ns.starts.data() + cs.first;
    const NoteStart* last = ns.starts.data() + cs.last;
    const NoteStart* lo = std::partition_point(first, last, [&](const NoteStart& s) { return s.frame < start; });
    const NoteStart* hi = std::partition_point(lo, last, [&](const NoteStart& s) { return s.frame - start < frames; });
    const auto one = [&](const NoteStart& s) {
      if (s.note < notes->size()) each(c, (*notes)[s.note], s.frame);  // else not built for this clip
    };
    const bool listed =
        cs.in_order || std::is_sorted(lo, hi, [](const NoteStart& a, const NoteStart& b) { return a.note < b.note; });
    if (listed) {
      for (const NoteStart* s = lo; s != hi; ++s) one(*s);
      continue;
    }
    size_t* room = ns.order.data() + ns.track_order[t];
    const size_t count = static_cast<size_t>(hi - lo);
    const size_t at = static_cast<size_t>(lo - ns.starts.data());
    for (size_t k = 0; k < count; ++k) room[k] = at + k;
    std::sort(room, room + count, [&](size_t a, size_t b) { return ns.starts[a].note < ns.starts[b].note; });
    for (size_t k = 0; k < count; ++k) one(ns.starts[room[k]]);
  }
}

template <class Make>
bool add_voice_made(Renderer& r, Make&& make) {
  if (r.voices.size() < r.voice_capacity) {
    r.voices.emplace_back(make);
    return true;
  }
  Voice* quietest = quietest_released_voice(r);
  if (!quietest) return false;
  ::new (static_cast<void*>(quietest)) Voice(make());
  return true;
}

}  // namespace quivertane
