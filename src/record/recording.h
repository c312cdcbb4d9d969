#pragma once
// The record command, the recording's clip, and the per-frame work of a recording and its
// count-in. All of it runs on the GUI thread.
#include <chrono>
#include <cstdint>

#include "edit/transport_commands.h"  // cancel_count_in
#include "model/project.h"
#include "state/record_state.h"

namespace quivertane {

struct AppState;
struct RecordRecording;

inline constexpr const char* RECORDING_CLIP_NAME = "Recording";
inline constexpr double MIN_RECORDED_LENGTH = 0.0625;  // beats

using RecordClock = std::chrono::steady_clock;

// The record command: from idle start (at once or after the count-in), during the count-in
// cancel, during a recording stop and write the notes into its clip.
void toggle_record(AppState& app);

// Starts the transport at `start` and records into a new clip at the start of its bar on the
// current track; refuses (and goes idle) when that is not an instrument track.
void start_recording(AppState& app, Beat start);

// Drops any count-in or recording without a word, for code that replaces the project and
// its history (open): its clip belonged to the project being left.
void cancel_recording(AppState& app);

// Ends a recording as the record command does, its notes written into its clip, but leaves
// the transport running; a count-in is dropped without a word. For New Project, whose undo
// step then keeps the take.
void finish_recording(AppState& app);

// The clip this recording writes into, or none when it is no longer what it was made (track
// or clip removed, undone, renamed or filled meanwhile). When it moved, `rec.track` and
// `rec.clip` follow it, provided exactly one place fits.
const Clip* recording_clip(const AppState& app, RecordRecording& rec);

// A key went down while recording on the current track: opens its pending note (one per key).
void open_pending_note(AppState& app, uint8_t key, float velocity);
// A key went up: closes its pending note at the playhead (at least 0.0625 beat long).
void close_pending_note(AppState& app, uint8_t key);

// Frame step: the recording's clip follows the playhead in whole bars (at least one);
// true when its length changed (ask for a repaint).
bool update_recording_clip(AppState& app);

// Beats elapsed since the count-in began, at the project tempo (0 for a clock reading earlier).
double count_in_elapsed_beats(const AppState& app, RecordClock::time_point started,
                              RecordClock::time_point now);

// Frame step: sounds the clicks that are due, in order, counts the status down and starts
// the recording after three beats; true while a count-in ran this frame (ask for a repaint).
bool run_count_in(AppState& app, RecordClock::time_point now);

}  // namespace quivertane
