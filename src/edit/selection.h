#pragma once
// Commands on the current selection (a clip, and notes inside it) and the clipboard.
// GUI thread only; each pushes one undo snapshot before it changes the project.
#include <cstddef>
#include <vector>

#include "state/app_state.h"

namespace quivertane {

// The selected note indices sorted without repeats, else the focused note alone, else none.
// Not checked against the clip's note count.
std::vector<size_t> sorted_note_selection(const AppState& app);

// Copies the selected notes right after themselves (grid steps), else the clip right after itself.
void duplicate_selection(AppState& app);

// Removes the selected notes, else the selected clip. Snapshots even when nothing is removed.
void delete_selection(AppState& app);

// Puts the focused note, else the selected clip, on the clipboard; true when something was copied.
bool copy_selection(AppState& app);

// Copies, then deletes exactly what was copied.
void cut_selection(AppState& app);

// Pastes notes into the selected MIDI clip at the playhead, or a clip onto a matching track.
void paste_clipboard(AppState& app);

}  // namespace quivertane
