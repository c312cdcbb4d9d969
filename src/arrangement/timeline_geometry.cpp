/*
 * Maps between pixels and beats through a TimelineView (lanes origin, beat scroll, zoom, vertical
 * scroll) and builds everything else on those two mappings: rows, the scroll thumb, wheel zoom and
 * scroll, ruler marks, clip hit tests, waveform columns and note previews. The functions keep no
 * state of their own; apply_wheel is the only one that writes to a view.
 */
#include "arrangement/timeline_geometry.h"

#include <algorithm>
#include <cmath>
#include <limits>

#include "model/numeric.h"

namespace quivertane {

// Example: r = (0, 0, 1000, 600) gives a loop bar of (250, 0, 1000, 16), a ruler of (250, 16,
// 1000, 46), lanes of (250, 46, 1000, 600) and headers of (0, 46, 250, 600).
TimelineRects timeline_rects(const Rect& r) {
  TimelineRects t;
  t.view = r;
  t.lanes = {r.min_x + HEADER_WIDTH, r.min_y + RULER_BOTTOM, r.max_x, r.max_y};
  t.ruler = {r.min_x + HEADER_WIDTH, r.min_y + LOOP_BAR_HEIGHT, r.max_x, r.min_y + RULER_BOTTOM};
  t.loop_bar = {r.min_x + HEADER_WIDTH, r.min_y, r.max_x, r.min_y + LOOP_BAR_HEIGHT};
  t.headers = {r.min_x, r.min_y + RULER_BOTTOM, r.min_x + HEADER_WIDTH, r.max_y};
  return t;
}

// Example: lanes_left 250, 36 px per beat, scroll 8; x = 322 gives 72 / 36 = 2 beats, so beat 10.
Beat beat_at_x(const TimelineView& v, float x) {
  const float beats = (x - v.lanes_left) / v.px_per_beat;
  return static_cast<Beat>(beats) + v.scroll;
}

// The inverse of beat_at_x: beat 10 with the same view gives (10 - 8) * 36 + 250 = 322.
float x_of_beat(const TimelineView& v, Beat b) {
  return static_cast<float>(b - v.scroll) * v.px_per_beat + v.lanes_left;
}

float row_top(const TimelineView& v, size_t row) {
  return v.lanes_top + static_cast<float>(row) * ROW_HEIGHT - v.vscroll;
}

int64_t row_index(const TimelineView& v, float y) {
  // Flooring makes points above the lanes give negative rows rather than row 0.
  return saturating_cast<int64_t>(std::floor((y - v.lanes_top + v.vscroll) / ROW_HEIGHT));
}

std::optional<size_t> clip_body_row(const TimelineView& v, float y, size_t track_count) {
  const int64_t r = row_index(v, y);
  if (r < 0 || static_cast<uint64_t>(r) >= track_count) return std::nullopt;
  // The offset of y inside its row; the part of the row below the clip body gives none.
  const float within = (y - v.lanes_top + v.vscroll) - static_cast<float>(r) * ROW_HEIGHT;
  if (within >= CLIP_BODY_HEIGHT) return std::nullopt;
  return static_cast<size_t>(r);
}

std::optional<ThumbSpan> scroll_thumb(float content_height, float visible_height, float vscroll) {
  // There is no thumb when the content exceeds the visible height by at most one point; the
  // negated test also gives none for NaN.
  if (!(content_height - visible_height > 1)) return std::nullopt;
  // Example: content 1000 and visible 250 give a length of 62.5; with vscroll 375, travel is 0.5
  // and the top is 0.5 * (250 - 62.5) = 93.75.
  const float h = std::min(std::max(visible_height / content_height * visible_height, 24.0f), visible_height);
  const float travel = std::clamp(vscroll / (content_height - visible_height), 0.0f, 1.0f);
  const float top = travel * (visible_height - h);
  return ThumbSpan{top, top + h};
}

Beat timeline_snap_step(float px_per_beat) {
  if (px_per_beat >= 64) return 0.25;
  if (px_per_beat >= 28) return 0.5;
  return 1.0;
}

void apply_wheel(TimelineView& v, const WheelInput& in, size_t track_count, float visible_lanes_height) {
  // Exact equality is intended: WheelInput uses exactly 1 to mean no zoom this frame.
  if (in.zoom == 1.0f) {
    const float beats = in.dx / v.px_per_beat;
    v.scroll = std::max(v.scroll - static_cast<Beat>(beats), 0.0);
    const float content = static_cast<float>(track_count) * ROW_HEIGHT;
    const float limit = std::max(content - visible_lanes_height, 0.0f);
    // The vertical offset is kept between 0 and the content height less the visible height, so a
    // project whose rows all fit cannot scroll.
    v.vscroll = std::min(std::max(v.vscroll - in.dy, 0.0f), limit);
    return;
  }
  // Zooming needs the pointer as its anchor, so without one the wheel does nothing.
  if (!in.pointer_x) return;
  const float old_zoom = v.px_per_beat;
  const float zoom = std::min(std::max(old_zoom * in.zoom, MIN_PX_PER_BEAT), MAX_PX_PER_BEAT);
  const float d = *in.pointer_x - v.lanes_left;
  // This keeps the beat under the pointer fixed. Example: d = 180, zoom 36 to 72 moves the scroll
  // by 5 - 2.5 = 2.5 beats; the clamp at 0 can shift the anchor near the start.
  v.scroll = std::max(v.scroll + static_cast<Beat>(d / old_zoom) - static_cast<Beat>(d / zoom), 0.0);
  v.px_per_beat = zoom;
}

Beat follow_playhead(Beat scroll, Beat playhead, Beat visible_beats, bool playing) {
  if (!playing) return scroll;
  // The view jumps so that the playhead sits at its left edge.
  if (scroll > playhead || playhead > scroll + visible_beats) return playhead;
  return scroll;
}

std::vector<RulerMark> ruler_marks(const TimelineView& v, float right_edge) {
  std::vector<RulerMark> out;
  const Beat visible = static_cast<Beat>((right_edge - v.lanes_left) / v.px_per_beat);
  // Floor and ceil take in the partly visible beats at both ends.
  const double first = std::floor(v.scroll), last = std::ceil(v.scroll + visible);
  // A zero zoom makes `visible` infinite, and such bounds give no marks instead of an endless
  // loop.
  if (!std::isfinite(first) || !std::isfinite(last) || last < first) return out;
  const bool beat_lines = v.px_per_beat >= 18;
  for (double b = first; b <= last; b += 1) {
    // Every fourth whole beat is a bar; beat 8 becomes bar 3.
    const bool bar = std::fmod(b, 4.0) == 0;
    if (!bar && !beat_lines) continue;
    RulerMark m;
    m.x = x_of_beat(v, b);
    m.bar = bar;
    if (bar) m.bar_number = saturating_cast<uint64_t>(b / 4) + 1;
    out.push_back(m);
  }
  return out;
}

namespace {

// The row's first clip holding the beat under p, with the row's track.
std::optional<ClipRef> clip_under(const Project& project, const TimelineView& v, Point p) {
  const auto row = clip_body_row(v, p.y, project.tracks.size());
  if (!row) return std::nullopt;
  const Beat b = beat_at_x(v, p.x);
  const std::vector<Clip>& clips = project.tracks[*row].clips;
  for (size_t c = 0; c < clips.size(); ++c) {
    const Beat start = clips[c].start;
    // The span is half-open, and with overlapping clips the earliest in the row's list wins.
    if (start <= b && b < start + clip_span(clips[c], project.bpm, project.sample_rate)) return ClipRef{*row, c};
  }
  return std::nullopt;
}

}  // namespace

std::optional<ClipRef> hit_clip(const Project& project, const TimelineView& v, Point p) {
  return clip_under(project, v, p);
}

std::optional<ClipEdgeRef> hit_clip_edge(const Project& project, const TimelineView& v, Point p) {
  const auto hit = clip_under(project, v, p);
  if (!hit) return std::nullopt;
  const Clip& clip = project.tracks[hit->track].clips[hit->clip];
  const float x0 = x_of_beat(v, clip.start);
  const float x1 = x_of_beat(v, clip.start + clip_span(clip, project.bpm, project.sample_rate));
  // Example: a 15-point clip gets 5-point zones; anything wider than 21 points gets 7.
  const float zone = std::min((x1 - x0) / 3, 7.0f);
  if (zone >= x1 - p.x) return ClipEdgeRef{hit->track, hit->clip, ClipEdge::Right};
  if (zone >= p.x - x0) return ClipEdgeRef{hit->track, hit->clip, ClipEdge::Left};
  return std::nullopt;
}

void waveform_columns(const Clip& clip, const TimelineView& v, float top, float right_edge, double bpm,
                      float sample_rate, std::vector<WaveColumn>& out) {
  const AudioBuffer* buffer = clip.audio();
  if (!buffer || !*buffer) return;
  const AudioSamples& samples = **buffer;
  const uint64_t n = samples.size();
  // Samples per beat: at 120 bpm and 48000 Hz, 0.5 s * 48000 = 24000.
  const double per_beat = 60.0 / bpm * sample_rate;
  const float x0 = x_of_beat(v, clip.start);
  const float x1 = x_of_beat(v, clip.start + clip_span(clip, bpm, sample_rate));
  const float mid = top + 45.5f, half = 17.5f;
  const float end_x = std::min(x1, right_edge);
  auto index_at = [&](float x) {
    return saturating_cast<uint64_t>(std::max((beat_at_x(v, x) - clip.start) * per_beat, 0.0));
  };
  for (float x = std::max(x0, v.lanes_left); x < end_x; x += 2) {
    const uint64_t i0 = index_at(x), i1 = index_at(x + 2);
    if (i0 >= n) break;
    // Each column reads at least one sample even when zoomed in so far that i1 equals i0.
    const uint64_t end = std::min(n, std::max(i1, i0 + 1));
    // The stride keeps reads near 48 per column: 95 samples give step 1, while 96 give step 2 and
    // 48 reads.
    const uint64_t step = std::max<uint64_t>((end - i0) / 48, 1);
    float hi = -std::numeric_limits<float>::infinity(), lo = std::numeric_limits<float>::infinity();
    for (uint64_t i = i0; i < end; i += step) {
      const float s = samples[i];
      if (std::isnan(s)) continue;
      hi = std::max(hi, s);
      lo = std::min(lo, s);
    }
    if (hi < lo) continue;  // nothing but NaN: no column rather than one at infinity
    const float y0 = mid - half * std::min(hi, 1.0f);
    // The lower end is at least one point below the upper, so a flat column still draws a visible
    // mark.
    out.push_back({x, y0, std::max(mid - half * std::max(lo, -1.0f), mid - half * hi + 1)});
  }
}

void note_preview_rects(const Clip& clip, const TimelineView& v, float top, std::vector<Rect>& out) {
  const std::vector<Note>* notes = clip.notes();
  if (!notes || notes->empty()) return;
  int lo = 255, hi = 0;
  for (const Note& n : *notes) {
    lo = std::min<int>(lo, n.key);
    hi = std::max<int>(hi, n.key);
  }
  // The range spans at least 12 keys so that a few close notes don't fill the height; one key
  // gives 12 and a height of 35 / 12, about 2.9.
  const float range = static_cast<float>(std::max(hi - lo, 11) + 1);
  const float h = std::clamp(35.0f / range, 2.0f, 6.0f);
  for (const Note& n : *notes) {
    const float left = x_of_beat(v, clip.start + n.start);
    const float right = x_of_beat(v, clip.start + n.start + n.length);
    // Higher keys sit higher, within a 35-point band whose bottom is at top + 63.
    const float y = top + 63 - static_cast<float>(n.key - lo + 1) / range * 35;
    out.push_back({left, y, right, y + h});
  }
}

float bubble_left(float playhead_x, float right_edge) {
  // Within 72 points of the right edge the bubble flips to the playhead's left side.
  return playhead_x + 72 > right_edge ? playhead_x - 72 : playhead_x + 14;
}

}  // namespace quivertane
