#pragma once
// Replacing files without ever leaving a half-written one: write a temporary file in the
// same folder, flush it to disk, then rename it over the target in one step.
#include <filesystem>
#include <string>
#include <string_view>

#include "model/result.h"

namespace quivertane {

// A temporary file beside `target`, open for writing, that becomes `target` on commit.
struct TempFile {
  std::filesystem::path target;
  std::filesystem::path temp;
  int fd = -1;
};

// Creates a new, empty temporary file in the target's folder (permissions as for a new file).
Result<TempFile> create_temp_beside(const std::filesystem::path& target);

// Flushes and closes the temporary file; on a failure the file is removed.
Status finish_temp(TempFile& file);

// Renames a finished temporary file over its target.
Status commit_temp(const TempFile& file);

// Closes (if open) and removes the temporary file; for failures and abandoned saves.
void discard_temp(TempFile& file);

// Flushes a folder's entries, so that renames into it survive a power cut.
void sync_folder(const std::filesystem::path& folder);

// Writes `bytes` to `target` through a temporary file: the old file stays whole until the
// new one is complete.
Status write_file_atomically(const std::filesystem::path& target, std::string_view bytes);

// Creates or truncates `target` and writes `bytes` to it in place (for exports).
Status write_file(const std::filesystem::path& target, std::string_view bytes);

// Reads a whole file; the system's error text when it cannot.
Result<std::string> read_file(const std::filesystem::path& path);

// Writes all bytes to a descriptor, retrying short writes.
Status write_all_fd(int fd, std::string_view bytes);

}  // namespace quivertane
