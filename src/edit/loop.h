#pragma once
// The live loop region. It is not part of the project (undo leaves it alone): it lives in the
// GUI context's temporary store under one fixed id, and every user loads a copy, changes it
// and stores it back.
#include <cstdint>
#include <optional>
#include <string>
#include <utility>

#include "state/app_state.h"
#include "model/project.h"
#include "platform/gui_context.h"
#include "platform/widget_store.h"

namespace quivertane {

// The region from `start` to `end` in beats; a loop-bar drag in progress is the open gesture's
// (LoopBarDrag).
struct LoopState {
  Beat start = 0;
  Beat end = 8;
  bool enabled = false;
  bool operator==(const LoopState&) const = default;
};

// The one id every reader and writer of the loop uses.
inline constexpr WidgetId LOOP_STATE_ID = widget_id("quivertane.loop.state");

// A copy of the stored loop; the default (0..8 beats, off) when absent or of another type.
LoopState load_loop_state(const GuiContext& ctx);

// Replaces the stored loop with a copy of `state`.
void store_loop_state(GuiContext& ctx, const LoopState& state);

// "bars {first}-{last}": first = floor(start / 4) + 1, last = max(ceil(end / 4), 1), saturating.
std::string loop_range_text(Beat start, Beat end);

// The selected clip's span (start, start + its length in beats), when the selection names a clip.
std::optional<std::pair<Beat, Beat>> selected_clip_span(const AppState& app);

// Ctrl+L and the loop chip: turns the loop on or off, keeping its region; sets the status.
void toggle_loop(AppState& app, GuiContext& ctx);

// Ctrl+Shift+L: the selected clip's span (at least one beat) becomes the loop, turned on.
void loop_selected_clip(AppState& app, GuiContext& ctx);

// The first step of a save: the live loop `loop` becomes the project's loop region, none for the
// default (0 to 8 beats, off). No undo step and no publish: the engine plays the live loop.
void take_loop_into_project(AppState& app, const LoopState& loop);

}  // namespace quivertane
