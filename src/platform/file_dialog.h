#pragma once
// Native file dialogs: open a file, save a file, pick a folder.
//
// What it implements: modal dialogs through the `zenity` program, started with an argument
// vector (never a shell), one filter with one extension, a suggested file name.
// What it does not: several filters, starting folders, titles, overwrite questions.
#include <filesystem>
#include <memory>
#include <string>

namespace quivertane {

// One filter: its name and the extension it shows (without the dot).
struct FileFilter {
  std::string name;
  std::string extension;
};

enum class DialogOutcome { Chosen, Cancelled, Failed };

// What a dialog gave: a path, a cancel, or why no dialog could be shown.
struct DialogResult {
  DialogOutcome outcome = DialogOutcome::Cancelled;
  std::filesystem::path path;
  std::string error;

  static DialogResult chosen(std::filesystem::path p) { return {DialogOutcome::Chosen, std::move(p), {}}; }
  static DialogResult cancelled() { return {}; }
  static DialogResult failed(std::string e) { return {DialogOutcome::Failed, {}, std::move(e)}; }
};

class FileDialogs {
 public:
  virtual ~FileDialogs() = default;
  // Asks for an existing file.
  virtual DialogResult open_file(const FileFilter& filter) = 0;
  // Asks for a file to write, suggesting `default_name`.
  virtual DialogResult save_file(const FileFilter& filter, const std::string& default_name) = 0;
  // Asks for a folder.
  virtual DialogResult pick_folder() = 0;
};

using FileDialogsPtr = std::shared_ptr<FileDialogs>;

// The status text when no dialog program is installed.
inline constexpr const char* NO_DIALOG_PROGRAM = "No file dialog program found (install zenity).";

// Dialogs shown by running `program` (normally "zenity", looked up on PATH).
FileDialogsPtr make_zenity_dialogs(std::string program = "zenity");

}  // namespace quivertane
