#pragma once
// The application object the GUI runner owns: the application state and its frame.
#include <memory>

#include "app/startup.h"
#include "platform/gui_runner.h"

namespace quivertane {

// Runs the start-up sequence and wraps the state for the runner; never fails.
std::unique_ptr<GuiApp> create_app(GuiContext& ctx, const StartupDeps& deps);

}  // namespace quivertane
