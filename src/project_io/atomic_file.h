#pragma once
// Replacing files without ever leaving a half-written one: write a temporary file in the
// same folder, flush it to disk, then rename it over the target in one step.
#include <filesystem>
#include <optional>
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
// Its name is ".{target's file name}.{12 hexadecimal digits}.tmp".
Result<TempFile> create_temp_beside(const std::filesystem::path& target);

// The target's file name when `file_name` is the name of one of our temporary files.
std::optional<std::string_view> temp_target_name(std::string_view file_name);

// Gives the finished file `from` the name `target` too, replacing what was there in one step:
// a hard link under a temporary name renamed over the target, or a copy where the file
// system has no hard links. `from` keeps its name.
Status place_second_name(const std::filesystem::path& from, const std::filesystem::path& target);

// Flushes and closes the temporary file; on a failure the file is removed.
Status finish_temp(TempFile& file);

// Renames a finished temporary file over its target.
Status commit_temp(const TempFile& file);

// Closes (if open) and removes the temporary file; for failures and abandoned saves.
void discard_temp(TempFile& file);

// Flushes a folder's entries, so that renames into it survive a power cut.
void sync_folder(const std::filesystem::path& folder);

// An exclusive lock on a folder for the length of a save, or of an open's tidying, so that two
// programs never take each other's temporary files for stale ones (nor mix their clip files).
// A save waits for it; an open only tries. Released with the object; `held` says whether it
// was had.
class FolderLock {
 public:
  FolderLock(const std::filesystem::path& folder, bool wait);
  FolderLock(const FolderLock&) = delete;
  FolderLock& operator=(const FolderLock&) = delete;
  ~FolderLock();
  bool held() const { return held_; }

 private:
  int fd_ = -1;
  bool held_ = false;
};

// Writes `bytes` to `target` through a temporary file: the old file stays whole until the
// new one is complete.
Status write_file_atomically(const std::filesystem::path& target, std::string_view bytes);

// Creates or truncates `target` and writes `bytes` to it in place (for exports).
Status write_file(const std::filesystem::path& target, std::string_view bytes);

// Writes all bytes to a descriptor, retrying short writes.
Status write_all_fd(int fd, std::string_view bytes);

}  // namespace quivertane
