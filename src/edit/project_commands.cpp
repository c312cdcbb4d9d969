/*
 * Replaces the whole song, either with a project read from a file or with an empty one. Both reset
 * the view to no selection on the first track and rewind the engine to beat 0 after the new song
 * has been published. The live loop in the GUI store is set to match the new song, since undo does
 * not cover it.
 */
#include "edit/project_commands.h"

#include <utility>

#include "edit/command.h"
#include "edit/loop.h"
#include "edit/undo.h"
#include "engine/transport.h"

namespace quivertane {
namespace {

// After the whole song was replaced: nothing selected on the first track.
void forget_old_song_view(AppState& app) {
  app.current_track = 0;
  app.selection = Selection::none();
  clear_note_selection(app);
  note_project_replaced(app);
}

// The engine, already given the new song, plays it from its start.
void rewind_engine(AppState& app) {
  // Without an engine there is nothing to rewind.
  if (app.audio_output.engine)
    seek_to_beats(*app.audio_output.engine, 0.0, app.project.bpm, app.project.sample_rate);
}

}  // namespace

void open_read_project(AppState& app, GuiContext& ctx, Project opened, const std::filesystem::path& path) {
  app.project = std::move(opened);
  LoopState loop;
  // A project without a loop region keeps the default LoopState.
  if (const auto& r = app.project.loop_region) {
    loop.start = r->start;
    loop.end = r->end;
    loop.enabled = r->enabled;
  }
  store_loop_state(ctx, loop);
  // The history is emptied because its snapshots belong to the replaced song.
  app.undo_stack.clear();
  app.redo_stack.clear();
  forget_old_song_view(app);
  publish_project(app);
  // Seeking comes after the publish, so the engine is already on the new song.
  rewind_engine(app);
  app.status = "Opened " + path.string();
  app.project_path = path;
}

void clear_project(AppState& app, GuiContext& ctx) {
  // All of the clearing runs inside one apply_edit, so the whole New Project is one undo step; the
  // live loop reset is outside the project.
  apply_edit(app, [&] {
    app.project.tracks.clear();
    app.project.loop_region.reset();
    store_loop_state(ctx, LoopState{});
    app.project_path.reset();
    forget_old_song_view(app);
  });
  // Rewound after the edit, once the empty song is in place.
  rewind_engine(app);
  app.status = "New project. Drag an instrument onto the timeline to begin.";
}

}  // namespace quivertane
