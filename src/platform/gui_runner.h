#pragma once
// The GUI runner: one native window with an OpenGL 3.3 context and the GUI toolkit on it.
// Implements: title, inner size, minimum size, icon, application name (the window class),
// dropped files and an ordered key-event queue handed to each frame, pointer button changes
// handed to the toolkit one a frame at the position where each happened, frames drawn only on
// input or on a repaint request (immediate, or after a delay, from any thread), one frame
// more after input so the toolkit settles, the frames the GUI thread asks for no faster than
// the display's refresh (60 a second where it is unknown), input and other threads' requests
// at once, pictures no faster than the refresh but input's, no settings file;
// a frame whose draw data equals the last presented frame's is laid out but neither rendered
// nor swapped (an expose or a resize always presents).
// Does not: keep window state between runs, offer more than one window, scale for DPI.
#include <array>
#include <atomic>
#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "model/result.h"
#include "platform/gui_context.h"

namespace quivertane {

struct WindowOptions {
  std::string title;
  int width = 800;  // inner size in points
  int height = 600;
  int min_width = 0;  // 0: no minimum
  int min_height = 0;
  std::vector<uint8_t> icon_rgba;  // square RGBA icon, rows top to bottom; empty: none
  int icon_size = 0;
  // The colour (red, green, blue) each frame is drawn on: where the application's drawing
  // would fill with it, it can leave the window showing instead.
  std::array<uint8_t, 3> background{};
};

// The application object the runner owns until the window closes.
class GuiApp {
 public:
  virtual ~GuiApp() = default;
  // One frame: called between the toolkit's new frame and its rendering.
  virtual void update(GuiContext& ctx) = 0;
};

// Called once on the GUI thread, after the toolkit exists and before the first frame.
using AppCreator = std::function<std::unique_ptr<GuiApp>(GuiContext& ctx)>;

// Why a frame was drawn.
enum class FrameCause {
  Request,  // a repaint request fell due (the first frame counts as one)
  Input,    // the window received input (keys, pointer, focus, size, exposure, drops)
  Settle,   // the one extra frame after input, so hover and click results show
  Present,  // the frame that shows a picture the refresh rate kept back
};

// Hooks for measurements and tests; the program itself uses none.
struct RunnerProbe {
  // After frame `frame` (0-based) is laid out, and presented if it was.
  std::function<void(uint64_t frame, FrameCause cause)> after_frame;
  // After frame `frame` reached the display (rendered and swapped).
  std::function<void(uint64_t frame)> after_present;
  std::shared_ptr<std::atomic<bool>> quit;          // set from any thread to close the window
};

// Opens the window and runs frames until it is closed; the error when no window or
// OpenGL context can be made.
Status run_gui(const std::string& app_name, const WindowOptions& options, const AppCreator& create,
               RunnerProbe* probe = nullptr);

}  // namespace quivertane
