#pragma once
// A rectangle that senses the pointer through the shared recogniser. Widgets submitted first
// take the pointer where they overlap later ones, so a view submits its top widgets first,
// handles their gestures in its own order, and paints last.
#include <string_view>

#include "gesture/pointer_gesture.h"
#include "platform/gui_context.h"

namespace quivertane {

// Submits an interactive rectangle `r` (screen points) under `id`, scoped to the current
// window and id stack, and returns this frame's gesture. The tracker lives in `ctx.temp`.
PointerGesture pointer_widget(GuiContext& ctx, std::string_view id, const Rect& r);
// The same with the tracker kept under the fixed `tracker`, so that code outside the widget's
// window can drop a press in progress (`ctx.temp.remove(tracker)`) when the widget goes away.
PointerGesture pointer_widget(GuiContext& ctx, WidgetId tracker, std::string_view id, const Rect& r);

}  // namespace quivertane
