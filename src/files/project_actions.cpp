#include "files/project_actions.h"

#include "edit/command.h"
#include "edit/loop.h"
#include "edit/undo.h"
#include "engine/transport.h"
#include "files/dialogs.h"
#include "project_io/project_file.h"
#include "record/recording.h"

namespace quivertane {
namespace {

const FileFilter PROJECT_FILTER{"Quivertane project", std::string(PROJECT_EXTENSION)};

// After the whole song was replaced: nothing selected on the first track.
void forget_old_song_view(AppState& app) {
  app.current_track = 0;
  app.selection = Selection::none();
  clear_note_selection(app);
  note_project_replaced(app);
}

// The engine, already given the new song, plays it from its start.
void rewind_engine(AppState& app) {
  if (app.audio_output.engine)
    seek_to_beats(*app.audio_output.engine, 0.0, app.project.bpm, app.project.sample_rate);
}

}  // namespace

std::filesystem::path with_project_extension(std::filesystem::path path) {
  path.replace_extension(PROJECT_EXTENSION);
  return path;
}

void save_project_to(AppState& app, GuiContext& ctx, const std::filesystem::path& path) {
  const LoopState loop = load_loop_state(ctx);
  if (loop.start == 0 && loop.end == 8 && !loop.enabled) {
    app.project.loop_region.reset();
  } else {
    app.project.loop_region = LoopRegion{loop.start, loop.end, loop.enabled};
  }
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
  app.project = std::move(*opened);
  LoopState loop;
  if (const auto& r = app.project.loop_region) {
    loop.start = r->start;
    loop.end = r->end;
    loop.enabled = r->enabled;
  }
  store_loop_state(ctx, loop);
  app.undo_stack.clear();
  app.redo_stack.clear();
  forget_old_song_view(app);
  publish_project(app);
  rewind_engine(app);
  app.status = "Opened " + path.string();
  app.project_path = path;
}

void new_project(AppState& app, GuiContext& ctx) {
  // The take goes into its clip first, so that the undo step below brings it back; left
  // running it would write into a clip of the empty song.
  finish_recording(app);
  apply_edit(app, [&] {
    app.project.tracks.clear();
    app.project.loop_region.reset();
    store_loop_state(ctx, LoopState{});
    app.project_path.reset();
    forget_old_song_view(app);
  });
  rewind_engine(app);
  app.status = "New project. Drag an instrument onto the timeline to begin.";
}

void open_project(AppState& app, GuiContext& ctx) {
  auto chosen = chosen_path(app, dialogs_of(app).open_file(PROJECT_FILTER));
  if (!chosen) return;
  open_project_file(app, ctx, *chosen);
}

}  // namespace quivertane
