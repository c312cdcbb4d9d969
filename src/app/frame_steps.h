#pragma once
// The steps of one frame that need no drawing, in the order the frame runs them. Each is
// its own function so that tests drive them one by one; update_app calls them all.
#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "mcp/tool_request.h"
#include "state/app_state.h"
#include "platform/gui_context.h"

namespace quivertane {

// Before step 1: a stream that failed since the last frame is dropped and its text kept where
// a stream that failed at start-up keeps it: the engine's in `audio_output.error` and the status
// line, with the transport stopped; the metronome's in `metronome.error`, shown with its button.
void take_lost_streams(AppState& app);

// Step 1: copies playhead, playing flag and levels from the engine (one short lock, in which
// it copies a fixed-size record and allocates nothing); sets `playing`, `playhead` and
// `meter_levels`.
void read_engine_state(AppState& app);

// A loop region in frames: present only when enabled and start < end.
std::optional<std::pair<uint64_t, uint64_t>> loop_region_frames(bool enabled, Beat start, Beat end,
                                                                double bpm, double sample_rate);

// Step 2: writes the loop region to the engine (one short lock).
void push_loop_region(AppState& app, bool enabled, Beat start, Beat end);

// Step 3: copies the metronome settings into its shared state and resynchronises its beat
// on the first running frame, when forced, and after three frames of drift over 45 ms.
void sync_metronome(AppState& app);

// Step 4: asks for the next frame at once unless the frame is idle and no key is held. Idle:
// without an engine stream (nothing moves the playhead or the levels), or stopped with no level
// above 0.002.
void request_repaint_unless_idle(const AppState& app, RepaintHandle& repaint);

// What a MIDI note does: the live-note operations.
struct LiveNoteFns {
  std::function<void(AppState&, uint8_t key)> note_on;
  std::function<void(AppState&, uint8_t key)> note_off;
};

// Step 5: applies every waiting MIDI event in arrival order; a note on first latches
// max(velocity, 0.05) (NaN gives 0.05) into `next_velocity`. The engine's share of all the
// frame's notes is one lock (LiveNoteBatch).
void drain_midi_input(AppState& app, const LiveNoteFns& live);

// Runs one MCP tool against the application state.
using ToolFn = std::function<ToolReply(AppState&, const std::string& name, const Json& args)>;

// Step 8: answers every waiting MCP request in arrival order; a reply nobody waits for is dropped.
void run_mcp_requests(AppState& app, const ToolFn& call_tool);

// Step 10: while the MCP server runs, a frame at least every 60 ms.
void mcp_keep_alive(const AppState& app, RepaintHandle& repaint);

// Step 11: imports the first dropped file that has a path; the rest are ignored.
using ImportFn = std::function<void(AppState&, const std::filesystem::path&)>;
void import_first_dropped_file(AppState& app, const std::vector<DroppedFile>& dropped,
                               const ImportFn& import_file);

}  // namespace quivertane
