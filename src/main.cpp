#include <cstdio>

#include "app/create_app.h"
#include "mcp/stdio_server.h"
#include "platform/audio_device.h"
#include "platform/midi_device.h"

int main(int argc, char** argv) {
  using namespace quivertane;
  StartupDeps deps;
  deps.args.assign(argv, argv + argc);  // start-up looks for --mcp among them
  // The protocol owns standard output; this must happen before any thread (the GL driver's
  // included) can write to it.
  if (mcp_requested(deps.args)) reserve_protocol_stdout();
  const std::unique_ptr<AudioHost> audio = make_system_audio_host();
  deps.audio = audio.get();
  deps.midi = make_rtmidi_device();
  const Status run = run_gui("Quivertane", main_window_options(),
                             [&](GuiContext& ctx) { return create_app(ctx, deps); });
  if (!run) {
    std::fprintf(stderr, "Error: %s\n", run.error().c_str());
    return 1;
  }
  return 0;
}
