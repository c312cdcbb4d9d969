/*
 * Gives the file commands their dialogs, installing the zenity ones lazily, and reduces a dialog
 * result to a path or nothing.
 */
#include "files/dialogs.h"

namespace quivertane {

FileDialogs& dialogs_of(AppState& app) {
  if (!app.file_dialogs) app.file_dialogs = make_zenity_dialogs();
  return *app.file_dialogs;
}

std::optional<std::filesystem::path> chosen_path(AppState& app, const DialogResult& result) {
  // A cancel leaves the status line unchanged; only a failure writes to it.
  if (result.outcome == DialogOutcome::Failed) app.status = result.error;
  if (result.outcome != DialogOutcome::Chosen) return std::nullopt;
  return result.path;
}

}  // namespace quivertane
