/*
 * Builds the main window's options and the application object. The theme and fonts are applied to
 * the ImGui context before the start-up state is built. That state then goes into a thin GuiApp
 * wrapper that owns it and passes it to update_app each frame.
 */
#include "app/create_app.h"

#include <imgui.h>

#include "app/update.h"
#include "app/window_icon.h"
#include "widgets/colors.h"
#include "widgets/fonts.h"
#include "widgets/imgui_colors.h"
#include "widgets/theme.h"

namespace quivertane {
namespace {

class ShellApp final : public GuiApp {
 public:
  explicit ShellApp(std::unique_ptr<AppState> app) : app_(std::move(app)) {}
  void update(GuiContext& ctx) override { update_app(*app_, ctx); }

 private:
  std::unique_ptr<AppState> app_;
};

}  // namespace

WindowOptions main_window_options() {
  WindowOptions o;
  o.title = "Quivertane";
  o.width = 1360;
  o.height = 920;
  o.min_width = 1000;
  o.min_height = 720;
  o.icon_rgba = draw_window_icon();
  o.icon_size = WINDOW_ICON_SIZE;
  // Only the fill's r, g and b reach the window background.
  o.background = {WINDOW_FILL.r, WINDOW_FILL.g, WINDOW_FILL.b};
  return o;
}

std::unique_ptr<AppState> create_app_state(GuiContext& ctx, const StartupDeps& deps) {
  // 1. The look: the style in force and the text sizes, before anything is drawn.
  apply_theme(ImGui::GetStyle());
  load_fonts(ImGui::GetIO());
  return build_app_state(ctx, deps);
}

std::unique_ptr<GuiApp> create_app(GuiContext& ctx, const StartupDeps& deps) {
  return std::make_unique<ShellApp>(create_app_state(ctx, deps));
}

}  // namespace quivertane
