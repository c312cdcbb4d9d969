#pragma once
// Opening the files the program reads (WAV files, project files): only regular files, and
// never in a way that waits. A pipe or a device named as a file would otherwise block the
// window for good, or stream without end.
#include <cstdint>
#include <filesystem>
#include <string>
#include <utility>

#include "model/result.h"

namespace quivertane {

// An open file for reading; closed with the object.
class InputFile {
 public:
  InputFile(int fd, uint64_t size) : fd_(fd), size_(size) {}
  InputFile(InputFile&& o) noexcept : fd_(std::exchange(o.fd_, -1)), size_(o.size_) {}
  InputFile& operator=(InputFile&&) = delete;
  ~InputFile();
  int fd() const { return fd_; }
  uint64_t size() const { return size_; }  // as it was when opened
  int release() { return std::exchange(fd_, -1); }

 private:
  int fd_;
  uint64_t size_;
};

// Opens `path` (symbolic links followed) when it is a regular file; a folder, a pipe, a device
// or a socket is refused with a text, at once.
Result<InputFile> open_regular_file(const std::filesystem::path& path);

// The whole content of a regular file of at most `max_bytes`; a larger one is refused without
// reading it, and so is one that grows past the bound while it is read.
Result<std::string> read_regular_file(const std::filesystem::path& path, uint64_t max_bytes = UINT64_MAX);

}  // namespace quivertane
