#pragma once
// The application object the GUI runner owns: the application state and its frame.
#include <memory>

#include "app/startup.h"
#include "platform/gui_runner.h"

namespace quivertane {

// The main window: title, 1360 x 920, at least 1000 x 720, the drawn icon.
WindowOptions main_window_options();

// Runs the start-up sequence and wraps the state for the runner; never fails.
std::unique_ptr<GuiApp> create_app(GuiContext& ctx, const StartupDeps& deps);

}  // namespace quivertane
