#pragma once
// The transport commands: the song's tempo, play, pause, stop and the return to the start.
// GUI thread only.
#include "state/app_state.h"

namespace quivertane {

inline constexpr double MIN_TEMPO = 40.0;
inline constexpr double MAX_TEMPO = 240.0;

// A tempo in the field's range; a value that is not a number keeps `current`.
double clamp_tempo(double bpm, double current);

// The tempo field's change: the playhead stays on its beat at the new (clamped) tempo. It takes
// no undo snapshot, neither per change nor per drag: a tempo changed in the field is not an
// undo step (set_tempo is). The engine gets the project at once.
void change_tempo(AppState& app, double bpm);

// The undoable tempo command: one snapshot, the clamped tempo, the playhead kept on its beat
// (which releases the sounding sequenced notes), even when the tempo stays. Returns the tempo set.
double set_tempo(AppState& app, double bpm);

// Back to beat 0, playing on if it was, with the timeline scrolled to its start.
void rewind(AppState& app);

// Leaves the count-in with "Recording cancelled."; false when no count-in runs.
bool cancel_count_in(AppState& app);

enum class TransportAction { Play, Pause, Stop, Rewind };

// Play starts and pause halts (each only when the frame saw the other state); stop halts and
// rewinds. Acts on the engine only: no undo snapshot, no publish.
void run_transport(AppState& app, TransportAction action);

}  // namespace quivertane
