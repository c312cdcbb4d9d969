/*
 * Turns Dear ImGui's item and input state into a PointerFrame, then advances a PointerTracker
 * stored in ctx.temp under a key built from the item id. The tracker is written back after every
 * frame so the next call continues the same press.
 */
#include "pointer/pointer_widget.h"

#include <imgui.h>
#include <imgui_internal.h>

namespace quivertane {
namespace {

// The toolkit's view of the rectangle under `iid` for this frame.
PointerFrame widget_frame(ImGuiID iid, const Rect& r) {
  const ImRect bb(ImVec2(r.min_x, r.min_y), ImVec2(r.max_x, r.max_y));
  PointerFrame f;
  // An empty or clipped rectangle leaves hovered and active false, but the global button state
  // below is still read, so a press already in progress can end.
  if (!r.empty() && ImGui::ItemAdd(bb, iid)) {
    bool hovered = false, held = false;
    ImGui::ButtonBehavior(bb, iid, &hovered, &held,
                          ImGuiButtonFlags_MouseButtonLeft | ImGuiButtonFlags_MouseButtonRight);
    f.hovered = hovered;
    f.active = ImGui::IsItemActive();
  }
  const ImGuiIO& io = ImGui::GetIO();
  f.primary_down = io.MouseDown[0];
  f.primary_pressed = io.MouseClicked[0];
  f.primary_released = io.MouseReleased[0];
  f.secondary_pressed = io.MouseClicked[1];
  f.secondary_released = io.MouseReleased[1];
  if (ImGui::IsMousePosValid()) f.pos = Point{io.MousePos.x, io.MousePos.y};
  f.time = ImGui::GetTime();
  f.thresholds = {io.MouseDragThreshold, io.MouseDoubleClickTime, io.MouseDoubleClickMaxDist};
  return f;
}

PointerEvents advance(GuiContext& ctx, WidgetId key, const PointerFrame& f) {
  // A key with no stored tracker starts from a fresh one, and the whole struct is copied out,
  // advanced and stored back.
  PointerTracker t = ctx.temp.get_or(key, PointerTracker{});
  const PointerEvents g = recognise_pointer(t, f);
  ctx.temp.set(key, t);
  return g;
}

}  // namespace

PointerEvents pointer_widget(GuiContext& ctx, std::string_view id, const Rect& r) {
  const ImGuiID iid = ImGui::GetID(id.data(), id.data() + id.size());
  const PointerFrame f = widget_frame(iid, r);
  // Trackers sit beside other stored values: a salt keeps the toolkit's 32-bit ids apart.
  return advance(ctx, (widget_id("pointer.tracker") & ~0xffffffffull) | iid, f);
}

PointerEvents pointer_widget(GuiContext& ctx, WidgetId tracker, std::string_view id, const Rect& r) {
  return advance(ctx, tracker, widget_frame(ImGui::GetID(id.data(), id.data() + id.size()), r));
}

}  // namespace quivertane
