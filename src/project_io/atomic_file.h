#pragma once
// Replacing files without ever leaving a half-written one: write a temporary file in the
// same folder, flush it to disk, then rename it over the target in one step.
#include <filesystem>
#include <functional>
#include <optional>
#include <set>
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

// The file that writing to `path` reaches: `path` itself, or, when it is a symbolic link (a chain
// of them), the file the last one names, which may not exist yet. Replacing that file leaves
// the links as they are; replacing `path` would put a file in place of the link.
Result<std::filesystem::path> file_a_link_names(const std::filesystem::path& path);

// Replaces the file `target` names (through its links) by one that `write` fills, through a
// temporary file beside it: the old file stays whole until the new one is complete and
// flushed, and on any failure no trace of the new one stays.
Status replace_file(const std::filesystem::path& target, const std::function<Status(int fd)>& write);

// Writes `bytes` to `target` as replace_file does.
Status write_file_atomically(const std::filesystem::path& target, std::string_view bytes);

// An export: replace_file under the folder's lock, which also removes the temporaries that a
// killed export to the same file left beside it.
Status write_export_file(const std::filesystem::path& target, const std::function<Status(int fd)>& write);

// Removes the temporary files in `folder` (".{name}.{hex}.tmp") whose target names `ours`
// accepts and whose own names are not in `keep`. The caller holds the folder's lock.
void remove_stale_temporaries(const std::filesystem::path& folder,
                              const std::function<bool(std::string_view target)>& ours,
                              const std::set<std::string>& keep);

// Writes all bytes to a descriptor, retrying short writes.
Status write_all_fd(int fd, std::string_view bytes);

}  // namespace quivertane
