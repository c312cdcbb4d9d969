#pragma once
// Save, Save As and Open of project files, as the File menu, the transport bar and the
// keys run them. Each reports in the status line; a cancelled dialog changes nothing.
#include <filesystem>

#include "state/app_state.h"
#include "platform/gui_context.h"

namespace quivertane {

// Saves to `project_path`, asking for a file first when `save_as` is set or there is none.
void save_project(AppState& app, GuiContext& ctx, bool save_as);

// Asks for a project file and opens it.
void open_project(AppState& app, GuiContext& ctx);

// Opens the project file at `path` (the second half of open_project).
void open_project_file(AppState& app, GuiContext& ctx, const std::filesystem::path& path);

// Saves the project to `path` as chosen (the second half of save_project).
void save_project_to(AppState& app, GuiContext& ctx, const std::filesystem::path& path);

// New Project: an empty song (tempo and rate kept) that one undo brings back; the loop is
// reset, the path cleared, the playhead at the start, a recording cancelled.
void new_project(AppState& app, GuiContext& ctx);

// The path with the project extension: a file name's extension is replaced, else added.
std::filesystem::path with_project_extension(std::filesystem::path path);

}  // namespace quivertane
