#include <cstdio>

#include "app/create_app.h"
#include "app/window_icon.h"
#include "mcp/stdio_server.h"
#include "platform/audio_device.h"

int main(int argc, char** argv) {
  using namespace quivertane;
  WindowOptions options;
  options.title = "Quivertane";
  options.width = 1360;
  options.height = 920;
  options.min_width = 1000;
  options.min_height = 720;
  options.icon_rgba = draw_window_icon();
  options.icon_size = WINDOW_ICON_SIZE;

  StartupDeps deps;
  deps.args.assign(argv, argv + argc);  // start-up looks for --mcp among them
  // The protocol owns standard output; this must happen before any thread (the GL driver's
  // included) can write to it.
  if (mcp_requested(deps.args)) reserve_protocol_stdout();
  const std::unique_ptr<AudioHost> audio = make_system_audio_host();
  deps.audio = audio.get();
  const Status run = run_gui("Quivertane", options,
                             [&](GuiContext& ctx) { return create_app(ctx, deps); });
  if (!run) {
    std::fprintf(stderr, "Error: %s\n", run.error().c_str());
    return 1;
  }
  return 0;
}
