#pragma once
// The file dialogs a command uses: the application's own, or zenity when none was set.
#include "state/app_state.h"
#include "platform/file_dialog.h"

namespace quivertane {

// The dialogs of `app`; installs the zenity ones on first use when the field is empty.
FileDialogs& dialogs_of(AppState& app);

// Shows a dialog and turns its outcome into a path; a failure goes to the status line.
// Returns nothing for a cancel or a failure.
std::optional<std::filesystem::path> chosen_path(AppState& app, const DialogResult& result);

}  // namespace quivertane
