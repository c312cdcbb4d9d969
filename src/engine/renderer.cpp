#include "engine/renderer.h"

#include <algorithm>
#include <cmath>
#include <span>

#include "engine/vector_math.h"
#include "model/numeric.h"

#if defined(__x86_64__)
#include <immintrin.h>
#define QUIVERTANE_SUM_AVX2 1
#else
#define QUIVERTANE_SUM_AVX2 0
#endif

namespace quivertane {

namespace {

constexpr float PI_F = 3.1415927f;
constexpr float SQRT2_F = 1.4142135f;
constexpr float LEVEL_DECAY = 0.88f;

// Values that reach the mix from a file or a client may be NaN or infinite; one such value
// would make the track's output, and through its reverb and delay lines every later block, NaN.
// A volume that is not finite plays silent; a NaN pan plays centred (infinities clamp to a side).
float safe_volume(float v) { return finite_or(v, 0.0f); }
float safe_pan(float p) { return clamp_or(p, -1.0f, 1.0f, 0.0f); }
// Velocity is 0..1 in the song model; out-of-range values are clamped and NaN is silent.
float safe_velocity(float v) { return clamp_or(v, 0.0f, 1.0f, 0.0f); }

struct PanGains {
  float left, right;
};

// The constant-power pan law's two factors for a pan in -1..1.
PanGains pan_law(float pan) {
  const float angle = (pan + 1.0f) * 0.25f * PI_F;
  return {std::cos(angle), std::sin(angle)};
}

// Gains scaled so that the centre passes both sides at `vol`.
PanGains pan_gains(PanGains law, float vol) { return {law.left * vol * SQRT2_F, law.right * vol * SQRT2_F}; }

// Linear between two points; the fraction is taken in 64 bits, then narrowed.
float interpolate(const AutomationPoint& a, const AutomationPoint& b, double beat) {
  const float f = static_cast<float>((beat - a.beat) / (b.beat - a.beat));
  return a.value + f * (b.value - a.value);
}

// The plain lookup for lists that are not sorted (a file may bring them): the first pair of
// neighbours around `beat`, else the fallback.
float first_pair_value(const std::vector<AutomationPoint>& pts, double beat, float fallback) {
  for (size_t k = 0; k + 1 < pts.size(); ++k)
    if (pts[k].beat <= beat && beat <= pts[k + 1].beat) return interpolate(pts[k], pts[k + 1], beat);
  return fallback;
}

// Adds the part of an audio clip that falls inside the block to both sides of the track; false
// when none does.
bool mix_audio_clip(const Clip& clip, double frames_per_beat, uint64_t start, size_t frames,
                    std::vector<float>& left, std::vector<float>& right) {
  const AudioBuffer* buffer = clip.audio();
  if (!buffer || !*buffer || frames == 0) return false;
  const AudioSamples& samples = **buffer;
  const uint64_t a = saturating_cast<uint64_t>(clip.start * frames_per_beat);
  const uint64_t len = samples.size();
  const uint64_t end = start + frames;
  if (a >= end) return false;
  if (start >= a && start - a >= len) return false;
  const uint64_t first = std::max(a, start);
  const uint64_t last = a + std::min<uint64_t>(len, end - a);  // exclusive, no overflow
  for (uint64_t f = first; f < last; ++f) {
    // A file may hold NaN, infinities or absurd values: they play as silence.
    const float s = sound_sample(samples[f - a]);
    left[f - start] += s;
    right[f - start] += s;
  }
  return true;
}

double frames_per_beat(const Project& project) { return static_cast<double>(project.sample_rate) * (60.0 / project.bpm); }

// A note's start frame: the sum is taken in beats, then converted.
uint64_t note_frame(const Clip& clip, const Note& note, double frames_per_beat) {
  return saturating_cast<uint64_t>((clip.start + note.start) * frames_per_beat);
}

// Whether `ns` has the shape of `project`'s tracks and clips (a cheap look, not a proof that it
// was built for this song).
bool starts_fit(const NoteStarts& ns, const Project& project) {
  const size_t tracks = project.tracks.size();
  if (ns.track_clips.size() != tracks + 1 || ns.track_order.size() != tracks) return false;
  for (size_t t = 0; t < tracks; ++t)
    if (ns.track_clips[t + 1] - ns.track_clips[t] != project.tracks[t].clips.size()) return false;
  return true;
}

#if QUIVERTANE_SUM_AVX2
// mix_track's frames under fixed gains eight at a time, the same products and sums, up to the
// last whole eight; returns how many it took. Per lane, max(a, b) is a > b ? a : b, so the
// louder side is taken as std::max takes it and a NaN never raises the peak; the lanes' peaks
// are then one set of numbers whose largest is the same in any order.
template <bool Accumulate>
__attribute__((target("avx2"))) size_t fixed_gains_avx2(const float* in_l, const float* in_r, float gl, float gr,
                                                        size_t frames, float* out_l, float* out_r, float& peak) {
  const __m256 vl = _mm256_set1_ps(gl), vr = _mm256_set1_ps(gr);
  const __m256 magnitude = _mm256_castsi256_ps(_mm256_set1_epi32(0x7fffffff));
  __m256 top = _mm256_set1_ps(peak);
  size_t i = 0;
  for (; i + 8 <= frames; i += 8) {
    __m256 l = _mm256_mul_ps(vl, _mm256_loadu_ps(in_l + i)), r = _mm256_mul_ps(vr, _mm256_loadu_ps(in_r + i));
    const __m256 m = _mm256_max_ps(_mm256_and_ps(r, magnitude), _mm256_and_ps(l, magnitude));
    top = _mm256_max_ps(m, top);
    if constexpr (Accumulate) {
      l = _mm256_add_ps(_mm256_loadu_ps(out_l + i), l);
      r = _mm256_add_ps(_mm256_loadu_ps(out_r + i), r);
    }
    _mm256_storeu_ps(out_l + i, l);
    _mm256_storeu_ps(out_r + i, r);
  }
  alignas(32) float lanes[8];
  _mm256_store_ps(lanes, top);
  for (float x : lanes) peak = x > peak ? x : peak;
  return i;
}
#endif

// Volume and pan of one audible track applied to its buffers: summed into `out_l`/`out_r`
// when `Accumulate`, else written there (which may be the track's own buffers).
template <bool Accumulate>
void mix_track(Renderer& r, const Track& track, size_t t, double frames_per_beat, uint64_t start,
               size_t frames, float* out_l, float* out_r) {
  const float volume = safe_volume(track.volume);
  const float pan = safe_pan(track.pan);
  const AutomationLane* vol_lane = find_lane(track, "volume");
  const AutomationLane* pan_lane = find_lane(track, "pan");
  const bool vol_moves = vol_lane && !vol_lane->points.empty();
  const bool pan_moves = pan_lane && !pan_lane->points.empty();
  const float* in_l = r.track_left[t].data();
  const float* in_r = r.track_right[t].data();
  float peak = 0.0f;
  auto mix_frame = [&](size_t i, PanGains g) {
    const float l = g.left * in_l[i], rr = g.right * in_r[i];
    if constexpr (Accumulate) {
      out_l[i] += l;
      out_r[i] += rr;
    } else {
      out_l[i] = l;
      out_r[i] = rr;
    }
    const float m = std::max(std::fabs(l), std::fabs(rr));
    if (m > peak) peak = m;  // NaN never raises the peak
  };
  const PanGains fixed_law = pan_law(pan);
  if (!vol_moves && !pan_moves) {
    const PanGains g = pan_gains(fixed_law, volume);
    size_t i = 0;
#if QUIVERTANE_SUM_AVX2
    if (vector_math_active()) i = fixed_gains_avx2<Accumulate>(in_l, in_r, g.left, g.right, frames, out_l, out_r, peak);
#endif
    for (; i < frames; ++i) mix_frame(i, g);
  } else {
    size_t vol_hint = 0, pan_hint = 0;
    for (size_t i = 0; i < frames; ++i) {
      const double beat = static_cast<double>(start + i) / frames_per_beat;
      float v = volume;
      PanGains law = fixed_law;  // the trigonometry runs per frame only under a moving pan
      if (vol_moves) {
        // A damaged point falls back to the track's field.
        v = finite_or(automation_value(vol_lane->points, beat, volume, vol_hint), volume);
      }
      if (pan_moves) {
        const float p = automation_value(pan_lane->points, beat, pan, pan_hint);
        law = pan_law(clamp_or(p, -1.0f, 1.0f, pan));
      }
      mix_frame(i, pan_gains(law, v));
    }
  }
  r.track_peaks[t] = peak;
}

bool audible(const Track& t, bool any_solo) { return !t.mute && (!any_solo || t.solo); }

// A look over every track: once per block or per song, never once per track.
bool any_solo(const Project& project) {
  return std::any_of(project.tracks.begin(), project.tracks.end(), [](const Track& t) { return t.solo; });
}

// Effects run on unheard tracks too, so their tails keep evolving. True when the chain ran,
// which may leave a tail even in silence.
bool run_effects_if_on(Renderer& r, const Track& track, size_t t, size_t frames) {
  if (!any_effect_on(track.effect_settings)) return false;
  run_track_effects(r.track_effects[t], track.effect_settings, r.track_left[t].data(), r.track_right[t].data(),
                    frames);
  return true;
}

// A track's block is rendered in two steps around its voices, by the live block (whose voices
// of every track render in one pass between them) and by the mixdown's runs (one track at a
// time), so that both render a track alike.

// The step before the voices, for a track that plays and is heard: its audio clips are added
// into its buffers and the notes that start in the block are handed to `add` as voice makers,
// so that the live list can build each straight in its slot. True when an audio clip wrote.
template <class Add>
bool start_track_block(Renderer& r, const Track& track, size_t t, NoteStarts& ns, double frames_per_beat,
                       uint64_t start, size_t frames, Add&& add) {
  bool wrote = false;
  for (const Clip& clip : track.clips)
    if (clip.is_audio()) wrote |= mix_audio_clip(clip, frames_per_beat, start, frames, r.track_left[t], r.track_right[t]);
  // An id outside the catalogue (a damaged file) has no recipe to play.
  if (track.instrument >= INSTRUMENT_COUNT) return wrote;
  each_note_start(track, t, ns, start, frames, [&](size_t, const Note& note, uint64_t f) {
    const uint64_t to_release = std::max<uint64_t>(saturating_cast<uint64_t>(note.length * frames_per_beat), 1);
    add([&] {
      return make_voice(track.instrument, note.key, safe_velocity(note.velocity), t, f - start, to_release, false);
    });
  });
  return wrote;
}

// The step after the voices: the track's effects, then its volume and pan, summed into
// `out_l`/`out_r` when `Accumulate` (the master), else written there (a run of its own).
// `wrote`: something reached the track's buffers in this block. A track left silent is not
// mixed into the master; a run of its own is written all the same, as it holds an earlier run
// otherwise. Returns whether the buffers may now hold samples.
template <bool Accumulate>
bool finish_track_block(Renderer& r, const Track& track, size_t t, bool heard, bool wrote, double frames_per_beat,
                        uint64_t start, size_t frames, float* out_l, float* out_r) {
  wrote |= run_effects_if_on(r, track, t, frames);
  if (heard && (wrote || !Accumulate)) mix_track<Accumulate>(r, track, t, frames_per_beat, start, frames, out_l, out_r);
  return wrote;
}

// dst[i] += src[i] over [from, to); each sum is the one the scalar loop takes.
void add_into_scalar(float* dst, const float* src, size_t from, size_t to) {
  for (size_t i = from; i < to; ++i) dst[i] += src[i];
}

#if QUIVERTANE_SUM_AVX2
__attribute__((target("avx2"))) void add_into_avx2(float* dst, const float* src, size_t from, size_t to) {
  size_t i = from;
  for (; i + 8 <= to; i += 8) _mm256_storeu_ps(dst + i, _mm256_add_ps(_mm256_loadu_ps(dst + i), _mm256_loadu_ps(src + i)));
  add_into_scalar(dst, src, i, to);
}
#endif

// dst[i] += src[i] over [from, to), vectorised where the machine allows.
void add_into(float* dst, const float* src, size_t from, size_t to) {
#if QUIVERTANE_SUM_AVX2
  if (vector_math_active()) return add_into_avx2(dst, src, from, to);
#endif
  add_into_scalar(dst, src, from, to);
}

// Gives the renderer the per-track state `project` needs; nothing when it has it already, as
// the live renderer always has after its publish.
void fit_renderer(Renderer& r, const Project& project) {
  const size_t tracks = project.tracks.size();
  const float rate = project.sample_rate;
  if (r.levels.size() != tracks) r.levels.assign(tracks, 0.0f);
  if (!(r.effects_rate == rate)) {  // NaN on either side also rebuilds
    r.track_effects.clear();
    r.effects_rate = rate;
  }
  while (r.track_effects.size() < tracks) r.track_effects.push_back(make_track_effects_without_lines(rate));
  if (r.track_effects.size() > tracks) r.track_effects.erase(r.track_effects.begin() + tracks, r.track_effects.end());
  for (size_t t = 0; t < tracks; ++t) add_effect_lines(r.track_effects[t], project.tracks[t].effect_settings);
  r.track_left.resize(tracks);
  r.track_right.resize(tracks);
  r.track_written.resize(tracks, 1);  // a new position's buffers are cleared before use
}

bool rate_differs(float a, float b) { return !(a == b); }  // NaN on either side differs

}  // namespace

float voice_level(const Voice& v) {
  if (v.instrument >= INSTRUMENT_COUNT) return 0.0f;
  float level = v.gain * ENVELOPES[v.instrument].amplitude;
  if (v.release_time) level *= std::exp(-(v.elapsed - *v.release_time) * RELEASE_RATES[v.instrument]);
  return level;
}

Voice* quietest_released_voice(Renderer& r) {
  Voice* quietest = nullptr;
  float lowest = 0.0f;
  for (Voice& v : r.voices) {
    if (!v.release_time) continue;
    const float level = voice_level(v);
    if (!quietest || level < lowest || level != level) quietest = &v, lowest = level;
  }
  return quietest;
}

bool add_voice(Renderer& r, const Voice& voice) {
  return add_voice_made(r, [&] { return voice; });
}

RendererShape renderer_shape(const Renderer& r) {
  RendererShape shape;
  shape.reverb_lines.reserve(r.track_effects.size());
  shape.delay_lines.reserve(r.track_effects.size());
  read_renderer_shape(r, shape);
  return shape;
}

bool read_renderer_shape(const Renderer& r, RendererShape& shape) {
  const size_t tracks = r.track_effects.size();
  if (shape.reverb_lines.capacity() < tracks || shape.delay_lines.capacity() < tracks) return false;
  shape.tracks = tracks;
  shape.effects_rate = r.effects_rate;
  shape.block_capacity = r.master_left.capacity();
  for (const auto& b : r.track_left) shape.block_capacity = std::min(shape.block_capacity, b.capacity());
  shape.reverb_lines.resize(shape.tracks);
  shape.delay_lines.resize(shape.tracks);
  // Only the effect state's own lines are looked at: the same test the effects make.
  const EffectSettings reverb_only = [] {
    EffectSettings s;
    s.reverb.on = true;
    return s;
  }();
  const EffectSettings delay_only = [] {
    EffectSettings s;
    s.delay.on = true;
    return s;
  }();
  for (size_t t = 0; t < shape.tracks; ++t) {
    shape.reverb_lines[t] = !effect_lines_missing(r.track_effects[t], reverb_only);
    shape.delay_lines[t] = !effect_lines_missing(r.track_effects[t], delay_only);
  }
  return true;
}

RendererParts build_renderer_parts(const RendererShape& shape, const Project& project) {
  RendererParts parts;
  const size_t tracks = project.tracks.size();
  const float rate = project.sample_rate;
  parts.rate = rate;
  parts.rebuilt = rate_differs(shape.effects_rate, rate);
  parts.resized = tracks != shape.tracks;
  const size_t kept = parts.rebuilt ? 0 : std::min(tracks, shape.tracks);
  bool lines_needed = false;
  for (size_t t = 0; t < kept; ++t) {
    const EffectSettings& s = project.tracks[t].effect_settings;
    lines_needed |= (s.reverb.on && !shape.reverb_lines[t]) || (s.delay.on && !shape.delay_lines[t]);
  }
  parts.needed = parts.rebuilt || parts.resized || lines_needed;
  if (!parts.needed) return parts;  // the common edit: nothing to build, nothing to swap
  parts.track_effects.reserve(tracks);
  for (size_t t = 0; t < tracks; ++t) {
    const EffectSettings& s = project.tracks[t].effect_settings;
    TrackEffects fx = make_track_effects_without_lines(rate);
    if (t >= kept) {
      add_effect_lines(fx, s);
    } else {
      // A kept position gets only the lines it lacks, which install moves into its state.
      EffectSettings missing;
      missing.reverb.on = s.reverb.on && !shape.reverb_lines[t];
      missing.delay.on = s.delay.on && !shape.delay_lines[t];
      add_effect_lines(fx, missing);
    }
    parts.track_effects.push_back(std::move(fx));
  }
  if (parts.resized) {
    parts.levels.assign(tracks, 0.0f);
    parts.track_peaks.reserve(tracks);
    parts.track_left.resize(tracks);
    parts.track_right.resize(tracks);
    parts.track_written.assign(tracks, 1);
    // Written once here, so that the callback's first block faults in none of their pages.
    for (size_t t = 0; t < tracks; ++t) {
      for (std::vector<float>* b : {&parts.track_left[t], &parts.track_right[t]}) {
        b->assign(shape.block_capacity, 0.0f);
        b->clear();
      }
    }
  }
  return parts;
}

bool install_renderer_parts(Renderer& r, const RendererShape& shape, RendererParts& parts) {
  if (!parts.needed) return true;
  if (r.track_effects.size() != shape.tracks || rate_differs(r.effects_rate, shape.effects_rate)) return false;
  const size_t tracks = parts.track_effects.size();
  if (!parts.rebuilt) {
    // Kept positions keep their state (tails, envelopes), adding the lines built for them;
    // the state of removed positions leaves with the old list.
    const size_t kept = std::min(tracks, r.track_effects.size());
    for (size_t t = 0; t < kept; ++t) {
      adopt_effect_lines(r.track_effects[t], parts.track_effects[t]);
      std::swap(r.track_effects[t], parts.track_effects[t]);
    }
  }
  r.track_effects.swap(parts.track_effects);
  if (parts.rebuilt) r.effects_rate = parts.rate;
  if (parts.resized) {
    r.levels.swap(parts.levels);
    r.track_peaks.swap(parts.track_peaks);
    r.track_left.swap(parts.track_left);
    r.track_right.swap(parts.track_right);
    r.track_written.swap(parts.track_written);
  }
  return true;
}

const AutomationLane* find_lane(const Track& track, std::string_view name) {
  for (const AutomationLane& lane : track.automation_lanes)
    if (lane.name == name) return &lane;
  return nullptr;
}

float automation_value(const std::vector<AutomationPoint>& pts, double beat, float fallback, size_t& hint) {
  const size_t n = pts.size();
  if (n == 0) return fallback;
  if (beat <= pts[0].beat) return pts[0].value;
  if (beat >= pts[n - 1].beat) return pts[n - 1].value;
  // In a sorted list the first pair around `beat` ends at the first point at or after it.
  size_t j = hint;
  const auto ends_pair = [&](size_t k) { return k >= 1 && k < n && pts[k].beat >= beat && pts[k - 1].beat < beat; };
  if (!ends_pair(j)) {
    if (ends_pair(j + 1)) {
      ++j;
    } else {
      j = static_cast<size_t>(std::partition_point(pts.begin() + 1, pts.end(),
                                                   [&](const AutomationPoint& p) { return p.beat < beat; }) -
                              pts.begin());
    }
  }
  if (j >= n) j = n - 1;
  hint = j;
  const AutomationPoint& a = pts[j - 1];
  const AutomationPoint& b = pts[j];
  if (!(a.beat <= beat && beat <= b.beat)) return first_pair_value(pts, beat, fallback);
  return interpolate(a, b, beat);
}

namespace {

// Whether clip `now` starts its notes on the frames `was` did at the same frames per beat: the
// index reads only the clip's start and length and its notes' starts, so an edit of anything
// else (a velocity, a key, a note's length, a name) leaves its entries as they are.
bool same_note_starts(const Clip& was, const Clip& now) {
  const std::vector<Note>* a = was.notes();
  const std::vector<Note>* b = now.notes();
  if (!a || !b) return !a && !b;
  if (was.start != now.start || was.length != now.length || a->size() != b->size()) return false;
  const Note* x = a->data();
  const Note* y = b->data();
  bool same = true;
  for (size_t i = 0, n = a->size(); i < n; ++i) same &= x[i].start == y[i].start;
  return same;
}

}  // namespace

bool same_note_starts(const Project& was, const Project& now) {
  if (frames_per_beat(was) != frames_per_beat(now) || was.tracks.size() != now.tracks.size()) return false;
  for (size_t t = 0; t < now.tracks.size(); ++t) {
    const std::vector<Clip>& a = was.tracks[t].clips;
    const std::vector<Clip>& b = now.tracks[t].clips;
    if (a.size() != b.size()) return false;
    for (size_t c = 0; c < b.size(); ++c)
      if (!same_note_starts(a[c], b[c])) return false;
  }
  return true;
}

void build_note_starts(const Project& project, NoteStarts& ns, const Project* was, const NoteStarts* before) {
  const double fpb = frames_per_beat(project);
  // Clips keep their entries from `before` only where the song has the same tracks and clips.
  const bool reuse = was && before && frames_per_beat(*was) == fpb && starts_fit(*before, *was) &&
                     starts_fit(*before, project);
  ns.clips.clear();
  ns.track_clips.clear();
  ns.track_order.clear();
  size_t notes_in_song = 0, clips_in_song = 0;
  for (const Track& track : project.tracks) {
    clips_in_song += track.clips.size();
    for (const Clip& clip : track.clips)
      if (const std::vector<Note>* notes = clip.notes()) notes_in_song += notes->size();
  }
  // Sized once for every note and cut to those kept at the end: the entries are written through
  // a pointer in one pass, and a list already this long (the spare's, a song's size) is not
  // filled first.
  ns.starts.resize(notes_in_song);
  ns.clips.reserve(clips_in_song);
  ns.track_clips.reserve(project.tracks.size() + 1);
  ns.track_order.reserve(project.tracks.size());
  NoteStart* const base = ns.starts.data();
  size_t kept = 0, rooms = 0;
  for (size_t t = 0; t < project.tracks.size(); ++t) {
    const Track& track = project.tracks[t];
    ns.track_clips.push_back(ns.clips.size());
    ns.track_order.push_back(rooms);
    size_t room = 0;
    for (size_t k = 0; k < track.clips.size(); ++k) {
      const Clip& clip = track.clips[k];
      ClipStarts c;
      c.first = kept;
      if (reuse && same_note_starts(was->tracks[t].clips[k], clip)) {
        const ClipStarts& old = before->clips[before->track_clips[t] + k];
        std::copy(before->starts.data() + old.first, before->starts.data() + old.last, base + kept);
        kept += old.last - old.first;
        c.in_order = old.in_order;
      } else if (const std::vector<Note>* notes = clip.notes()) {
        const Note* n = notes->data();
        const Beat clip_end = clip.length;
        uint64_t last = 0;
        bool in_order = true;
        for (size_t i = 0, count = notes->size(); i < count; ++i) {
          if (n[i].start >= clip_end) continue;  // starts at or after the clip's end: silent
          const uint64_t frame = note_frame(clip, n[i], fpb);
          in_order &= frame >= last;
          last = frame;
          base[kept++] = {frame, i};
        }
        c.in_order = in_order;
        if (!in_order)
          std::sort(base + c.first, base + kept, [](const NoteStart& x, const NoteStart& y) {
            return x.frame != y.frame ? x.frame < y.frame : x.note < y.note;
          });
      }
      c.last = kept;
      if (!c.in_order) room = std::max(room, c.last - c.first);
      ns.clips.push_back(c);
    }
    rooms += room;
  }
  ns.starts.resize(kept);
  ns.track_clips.push_back(ns.clips.size());
  ns.order.resize(rooms);
}

void render_block(Renderer& r, const Project& project, uint64_t start, bool playing, size_t frames) {
  if (playing) build_note_starts(project, r.own_starts);
  render_block(r, project, r.own_starts, start, playing, frames);
}

void render_block(Renderer& r, const Project& project, NoteStarts& starts, uint64_t start, bool playing,
                  size_t frames) {
  const size_t tracks = project.tracks.size();
  const float rate = project.sample_rate;
  fit_renderer(r, project);
  NoteStarts* ns = &starts;
  if (playing && !starts_fit(starts, project)) {  // an index of another song would start no note right
    build_note_starts(project, r.own_starts);
    ns = &r.own_starts;
  }
  // assign keeps the capacity: within it no block allocates.
  r.master_left.assign(frames, 0.0f);
  r.master_right.assign(frames, 0.0f);
  r.track_peaks.assign(tracks, 0.0f);
  const double fpb = frames_per_beat(project);
  const float dt = 1.0f / rate;
  const bool soloed = any_solo(project);
  // Only the buffers the last block wrote are cleared, and only tracks written in this one
  // are mixed: a silent track costs next to nothing, so that thousands of them leave the
  // callback time (it holds the engine lock, which every frame of the window waits for). A
  // buffer left alone holds only zeros, and the master, which starts at +0, never changes
  // by adding zeros, so the result is the same bit for bit.
  for (size_t t = 0; t < tracks; ++t) {
    uint8_t& written = r.track_written[t];
    if (written) {
      r.track_left[t].assign(frames, 0.0f);
      r.track_right[t].assign(frames, 0.0f);
    } else {
      r.track_left[t].resize(frames, 0.0f);
      r.track_right[t].resize(frames, 0.0f);
    }
    written = 0;
  }

  if (playing) {
    for (size_t t = 0; t < tracks; ++t) {
      const Track& track = project.tracks[t];
      if (!audible(track, soloed)) continue;
      if (start_track_block(r, track, t, *ns, fpb, start, frames, [&](auto&& make) { add_voice_made(r, make); }))
        r.track_written[t] = 1;
    }
  }

  const VoiceContext context{frames, dt, std::span(r.track_left), std::span(r.track_right)};
  r.voices.keep_if([&](size_t, Voice& v) {
    if (v.track < tracks) r.track_written[v.track] = 1;
    return render_voice(context, v);
  });

  for (size_t t = 0; t < tracks; ++t) {
    const Track& track = project.tracks[t];
    r.track_written[t] = finish_track_block<true>(r, track, t, audible(track, soloed), r.track_written[t], fpb, start,
                                                  frames, r.master_left.data(), r.master_right.data());
  }

  for (size_t t = 0; t < tracks; ++t) {
    const float decayed = r.levels[t] * LEVEL_DECAY;
    const float peak = r.track_peaks[t];
    r.levels[t] = peak > decayed ? peak : decayed;  // a NaN peak leaves the level decaying
  }
}

void prepare_track_runs(Renderer& r, const Project& project, size_t block, TrackRuns& runs) {
  const size_t tracks = project.tracks.size();
  fit_renderer(r, project);
  r.track_peaks.assign(tracks, 0.0f);
  build_note_starts(project, runs.starts);
  runs.voices.resize(tracks);
  runs.dirty.assign(tracks, 0);
  runs.any_solo = any_solo(project);
  for (size_t t = 0; t < tracks; ++t) {
    r.track_left[t].assign(block, 0.0f);
    r.track_right[t].assign(block, 0.0f);
  }
}

void render_track_run(Renderer& r, const Project& project, size_t t, uint64_t start, size_t frames, size_t block,
                      TrackRuns& runs, float* out_left, float* out_right) {
  const Track& track = project.tracks[t];
  const double fpb = frames_per_beat(project);
  const float dt = 1.0f / project.sample_rate;
  const bool heard = audible(track, runs.any_solo);
  VoiceList& voices = runs.voices[t];
  // render_block's steps for this one track, block after block; its block buffers are cleared
  // only after a block that left something in them.
  for (size_t from = 0; from < frames; from += block) {
    const size_t n = std::min(block, frames - from);
    const uint64_t at = start + from;
    if (runs.dirty[t]) {
      std::fill_n(r.track_left[t].begin(), block, 0.0f);
      std::fill_n(r.track_right[t].begin(), block, 0.0f);
    }
    bool wrote =
        heard && start_track_block(r, track, t, runs.starts, fpb, at, n, [&](auto&& make) { voices.emplace_back(make); });
    wrote |= !voices.empty();
    const VoiceContext context{n, dt, std::span(r.track_left), std::span(r.track_right)};
    // The voices keep their slots (each is about 10 KB): an ended one leaves only its number.
    voices.keep_if([&](size_t, Voice& v) { return render_voice(context, v); });
    runs.dirty[t] = finish_track_block<false>(r, track, t, heard, wrote, fpb, at, n, out_left + from, out_right + from);
  }
}

void sum_track_runs(const Project& project, const float* tracks_left, const float* tracks_right, size_t stride,
                    size_t frames, float* master_left, float* master_right) {
  const bool soloed = any_solo(project);
  std::fill_n(master_left, frames, 0.0f);
  std::fill_n(master_right, frames, 0.0f);
  for (size_t t = 0; t < project.tracks.size(); ++t) {
    if (!audible(project.tracks[t], soloed)) continue;
    add_into(master_left, tracks_left + t * stride, 0, frames);
    add_into(master_right, tracks_right + t * stride, 0, frames);
  }
}

}  // namespace quivertane
