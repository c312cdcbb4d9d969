#pragma once
// Building the application state before the first frame, in a fixed order. Nothing here
// fails: a missing device, port or file leaves its part absent, at most with an error text.
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "state/app_state.h"
#include "platform/audio_device.h"
#include "platform/gui_context.h"

namespace quivertane {

// What start-up needs from outside, so that tests can hand in fakes.
struct StartupDeps {
  std::vector<std::string> args;  // every command-line argument, the program path included
  AudioHost* audio = nullptr;     // the audio device layer; null: no device at all
  MidiDevicePtr midi;             // the MIDI device layer; null: no MIDI ports
  // Starts the MCP thread (detached) with the request channel's sending end and the repaint
  // handle; unset: the program's own MCP server.
  std::function<void(Sender<ToolRequest>, RepaintHandlePtr)> start_mcp_thread;
};

// Whether some argument is exactly "--mcp" (whole argument, case-sensitive).
bool mcp_requested(const std::vector<std::string>& args);

// The first status text: the engine stream's error, else the MCP notice, else the welcome.
std::string first_status_text(const std::optional<std::string>& engine_error, bool mcp_on);

// The piano roll's first top key: the first track's first clip's mean key (truncated) + 9,
// or 72 when that clip is absent, holds audio or has no notes.
int32_t initial_roll_top_key(const Project& project);

// Every start-up step after the theme. Uses the context only for its repaint handle.
std::unique_ptr<AppState> build_app_state(GuiContext& ctx, const StartupDeps& deps);

// The whole start-up: theme and fonts on the toolkit in force, then build_app_state.
std::unique_ptr<AppState> create_app_state(GuiContext& ctx, const StartupDeps& deps);

}  // namespace quivertane
