/*
 * Exports the project as MIDI: the bytes are built in memory first, then written whole through
 * write_export_file.
 */
#include "files/midi_actions.h"

#include <string_view>

#include "files/dialogs.h"
#include "project_io/atomic_file.h"
#include "project_io/midi_export.h"

namespace quivertane {

void export_midi(AppState& app) {
  auto chosen = chosen_path(app, dialogs_of(app).save_file({"MIDI file", "mid"}, "Quivertane.mid"));
  if (!chosen) return;
  // Building happens before the file is touched, so running out of memory here leaves the target
  // untouched.
  auto bytes = catch_out_of_memory([&] { return build_midi_file(app.project); });
  if (!bytes) {
    app.status = "MIDI export failed: " + bytes.error();
    return;
  }
  // The lambda holds only this view, so `bytes` must outlive the write, which it does within this
  // scope.
  const std::string_view data(reinterpret_cast<const char*>(bytes->data()), bytes->size());
  if (Status s = write_export_file(*chosen, [data](int fd) { return write_all_fd(fd, data); }); !s) {
    app.status = "MIDI export failed: " + s.error();
    return;
  }
  app.status = "Exported MIDI to " + chosen->string();
}

}  // namespace quivertane
