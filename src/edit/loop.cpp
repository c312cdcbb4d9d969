/*
 * Keeps the live loop region in the GUI context's temporary store and acts on it for the loop
 * commands: each command loads a copy, changes it, stores it back and reports the result in the
 * status line. Bar numbers for that report come from loop_range_text, at four beats a bar. The
 * project sees the loop only when take_loop_into_project copies it in.
 */
#include "edit/loop.h"

#include <cmath>
#include <string>

#include "model/numeric.h"

namespace quivertane {

// The stored value falls back to a default LoopState, 0 to 8 beats and off.
LoopState load_loop_state(const GuiContext& ctx) { return ctx.temp.get_or<LoopState>(LOOP_STATE_ID, {}); }

void store_loop_state(GuiContext& ctx, const LoopState& state) { ctx.temp.set<LoopState>(LOOP_STATE_ID, state); }

std::string loop_range_text(Beat start, Beat end) {
  // Bars count from 1: a negative or NaN start saturates to bar 1, not bar 0.
  uint64_t first = saturating_cast<uint64_t>(std::floor(start / 4.0));
  // At UINT64_MAX the increment is skipped, so a huge start stays saturated and does not wrap to
  // 0. Example: start 4.5 gives floor(1.125) = 1, shown as bar 2.
  if (first != UINT64_MAX) ++first;
  // The last bar is at least 1, so an end at or below 0 still reads "bars 1-1". Example: 0 to 8
  // beats gives ceil(2) = 2, "bars 1-2".
  const uint64_t last = std::max<uint64_t>(saturating_cast<uint64_t>(std::ceil(end / 4.0)), 1);
  return "bars " + std::to_string(first) + "-" + std::to_string(last);
}

void toggle_loop(AppState& app, GuiContext& ctx) {
  LoopState state = load_loop_state(ctx);
  const bool was_on = state.enabled;
  state.enabled = !was_on;
  // The region is unchanged by a toggle, so the "on" message shows the stored range.
  app.status = was_on ? "Loop off." : "Loop on (" + loop_range_text(state.start, state.end) + ").";
  store_loop_state(ctx, state);
}

std::optional<std::pair<Beat, Beat>> selected_clip_span(const AppState& app) {
  const Clip* clip = app.selection.has_clip ? clip_at(app.project, app.selection.track, app.selection.clip) : nullptr;
  if (!clip) return std::nullopt;
  // The end is the clip's length in beats, so the span depends on the project's tempo and sample
  // rate.
  return std::pair{clip->start, clip->start + clip_span(*clip, app.project.bpm, app.project.sample_rate)};
}

void take_loop_into_project(AppState& app, const LoopState& loop) {
  // Only the exact default (0 to 8 beats, off) clears the region; 0 to 8 turned on is still
  // stored.
  if (loop == LoopState{}) {
    app.project.loop_region.reset();
  } else {
    app.project.loop_region = LoopRegion{loop.start, loop.end, loop.enabled};
  }
}

void loop_selected_clip(AppState& app, GuiContext& ctx) {
  const auto span = selected_clip_span(app);
  const Beat a = span ? span->first : 0;
  const Beat b = span ? span->second : 0;
  // The negated test also rejects a NaN span as well as one shorter than a beat.
  if (!span || !(b - a >= 1.0)) {
    app.status = "Select a clip to loop it.";
    return;
  }
  LoopState state = load_loop_state(ctx);
  state.start = a;
  state.end = b;
  state.enabled = true;
  store_loop_state(ctx, state);
  app.status = "Looping the selected clip (" + loop_range_text(a, b) + ").";
}

}  // namespace quivertane
