#pragma once
// The commands that replace the whole song: open (with a song read from a file) and New
// Project. GUI thread only.
#include <filesystem>

#include "model/project.h"
#include "platform/gui_context.h"
#include "state/app_state.h"

namespace quivertane {

// Open, once the file was read: `opened` replaces the project, the live loop becomes its loop
// region (the default when it has none), nothing is selected and the first track is current,
// the engine plays it from beat 0 (playing on if it was), and `path` becomes the project's.
// No undo step: the history is emptied, the open cannot be undone. Status "Opened {path}".
void open_read_project(AppState& app, GuiContext& ctx, Project opened, const std::filesystem::path& path);

// New Project: one undo step; no tracks and no loop region (tempo and sample rate kept), the
// live loop at its default, nothing selected, no path, the engine at beat 0 (playing on if it
// was). Status "New project. Drag an instrument onto the timeline to begin."
void clear_project(AppState& app, GuiContext& ctx);

}  // namespace quivertane
