#pragma once
// A rectangle that senses the pointer through the shared recogniser. Widgets submitted first
// take the pointer where they overlap later ones, so a view submits its top widgets first,
// handles their events in its own order, and paints last.
#include <string_view>

#include "pointer/pointer_events.h"
#include "platform/gui_context.h"

namespace quivertane {

// Submits an interactive rectangle `r` (screen points) under `id`, scoped to the current
// window and id stack, and returns this frame's events. The tracker lives in `ctx.temp`.
PointerEvents pointer_widget(GuiContext& ctx, std::string_view id, const Rect& r);
// The same with the tracker kept under the fixed `tracker`, so that code outside the widget's
// window can drop a press in progress (`ctx.temp.remove(tracker)`) when the widget goes away.
PointerEvents pointer_widget(GuiContext& ctx, WidgetId tracker, std::string_view id, const Rect& r);

}  // namespace quivertane
