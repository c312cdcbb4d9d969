#include "files/project_actions.h"

#include "edit/loop.h"
#include "edit/project_commands.h"
#include "files/dialogs.h"
#include "project_io/project_file.h"
#include "record/recording.h"

namespace quivertane {
namespace {

const FileFilter PROJECT_FILTER{"Quivertane project", std::string(PROJECT_EXTENSION)};

}  // namespace

std::filesystem::path with_project_extension(std::filesystem::path path) {
  path.replace_extension(PROJECT_EXTENSION);
  return path;
}

void save_project_to(AppState& app, GuiContext& ctx, const std::filesystem::path& path) {
  take_loop_into_project(app, load_loop_state(ctx));
  if (Status s = save_project_files(app.project, path); !s) {
    app.status = "Save failed: " + s.error();
    return;
  }
  app.status = "Saved " + path.string();
  app.project_path = path;
}

void save_project(AppState& app, GuiContext& ctx, bool save_as) {
  std::filesystem::path path;
  if (save_as || !app.project_path) {
    auto chosen = chosen_path(app, dialogs_of(app).save_file(PROJECT_FILTER, "Untitled.quivra"));
    if (!chosen) return;
    path = with_project_extension(*chosen);
  } else {
    path = *app.project_path;
  }
  save_project_to(app, ctx, path);
}

void open_project_file(AppState& app, GuiContext& ctx, const std::filesystem::path& path) {
  auto opened = read_project_file(path, app.project.sample_rate);
  if (!opened) {
    app.status = "Could not open project: " + opened.error();
    return;
  }
  // A running recording would write its notes into a clip of the new song.
  cancel_recording(app);
  open_read_project(app, ctx, std::move(*opened), path);
}

void new_project(AppState& app, GuiContext& ctx) {
  // The take goes into its clip first, so that the undo step below brings it back; left
  // running it would write into a clip of the empty song.
  finish_recording(app);
  clear_project(app, ctx);
}

void open_project(AppState& app, GuiContext& ctx) {
  auto chosen = chosen_path(app, dialogs_of(app).open_file(PROJECT_FILTER));
  if (!chosen) return;
  open_project_file(app, ctx, *chosen);
}

}  // namespace quivertane
