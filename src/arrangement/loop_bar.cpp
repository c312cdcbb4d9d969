/*
 * Holds the loop bar's rules as plain arithmetic on LoopState. Zones are found from the brace's
 * pixel edges, and the drags work in beats. Each start or end edit keeps the loop at least one
 * beat long and never before beat 0.
 */
#include "arrangement/loop_bar.h"

#include <algorithm>
#include <cmath>

#include "model/numeric.h"

namespace quivertane {

Beat loop_snap_step(float px_per_beat, bool alt) {
  if (alt) return 0;
  return px_per_beat >= 14 ? 1.0 : 4.0;
}

// A brace 30 px wide gives 10, cut to 7; a brace 4 px wide gives 1.33, raised to 2.
float loop_grab_width(float sx, float ex) { return std::min(std::max((ex - sx) / 3.0f, 2.0f), 7.0f); }

uint8_t loop_zone(float x, float sx, float ex) {
  const float g = loop_grab_width(sx, ex);
  // Each edge zone reaches 3 px outside the brace.
  if (sx - 3 <= x && x <= sx + g) return LOOP_ZONE_START;
  if (ex - g <= x && x <= ex + 3) return LOOP_ZONE_END;
  if (sx < x && x < ex) return LOOP_ZONE_BODY;
  return LOOP_ZONE_OUTSIDE;
}

LoopBarDrag start_loop_drag(LoopState& s, uint8_t kind, Beat b, Beat step) {
  s.enabled = true;
  // Returns the kind, the pointer's offset from the loop start, the snapped anchor (floored at 0)
  // and the loop's length.
  return {kind, b - s.start, std::max(snap_beat(b, step), 0.0), s.end - s.start};
}

void update_loop_drag(LoopState& s, const LoopBarDrag& d, Beat b, Beat step) {
  switch (d.kind) {
    case LOOP_ZONE_START:
      // The floor at 0 comes last: a loop under a beat (files keep them) would otherwise
      // put its start before beat 0.
      s.start = std::max(std::min(snap_beat(b, step), s.end - 1), 0.0);
      break;
    case LOOP_ZONE_END: s.end = std::max(snap_beat(b, step), s.start + 1); break;
    case LOOP_ZONE_BODY:
      s.start = std::max(snap_beat(b - d.grab_offset, step), 0.0);
      s.end = s.start + d.length;
      break;
    case LOOP_ZONE_OUTSIDE: {
      const Beat v = std::max(snap_beat(b, step), 0.0);
      s.start = std::min(d.anchor, v);
      // An outside drag spans from the anchor to the pointer in either direction: anchor 8 with
      // pointer at 5 gives 5 to 8.
      s.end = std::max(s.start + 1, std::max(d.anchor, v));
      break;
    }
    default: break;
  }
}

std::string stop_loop_drag(const LoopState& s) { return "Loop " + loop_range_text(s.start, s.end) + "."; }

std::optional<std::string> click_loop_brace(LoopState& s, float x, float sx, float ex) {
  if (loop_zone(x, sx, ex) != LOOP_ZONE_BODY) return std::nullopt;
  s.enabled = !s.enabled;
  return s.enabled ? "Loop on (" + loop_range_text(s.start, s.end) + ")." : std::string("Loop off.");
}

void apply_loop_menu_action(LoopState& s, const LoopMenuAction& action, Beat playhead,
                            std::optional<std::pair<Beat, Beat>> clip_span) {
  switch (action.kind) {
    case LoopMenuAction::Kind::Toggle: s.enabled = !s.enabled; break;
    case LoopMenuAction::Kind::LoopClip:
      if (!clip_span) return;
      s.start = clip_span->first;
      // The end is kept at least one beat past the start.
      s.end = std::max(clip_span->second, s.start + 1);
      s.enabled = true;
      break;
    case LoopMenuAction::Kind::Bars:
      // Playhead 9.5 gives a start of 8, and 2 bars give an end of 16.
      s.start = std::floor(playhead / 4) * 4;
      s.end = s.start + 4.0 * action.bars;
      s.enabled = true;
      break;
  }
}

}  // namespace quivertane
