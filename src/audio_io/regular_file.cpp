/*
 * Checks a path's file type with stat before opening it, then checks again with fstat on the open
 * descriptor, so that only a regular file stays open for reading. open_regular_file hands the
 * descriptor to an InputFile, which closes it when destroyed. read_regular_file builds on it: it
 * checks the size taken at opening first, then counts bytes as they arrive.
 */
#include "audio_io/regular_file.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <optional>

namespace quivertane {
namespace {

Error system_error(int e) { return Error{std::strerror(e)}; }

// Gives nothing for a regular file. Any other type gets a text naming its kind, and a folder gets
// the system's own EISDIR message.
std::optional<Error> refusal(mode_t mode) {
  if (S_ISREG(mode)) return std::nullopt;
  if (S_ISDIR(mode)) return system_error(EISDIR);
  if (S_ISFIFO(mode)) return Error{"Not a regular file (a pipe)"};
  if (S_ISSOCK(mode)) return Error{"Not a regular file (a socket)"};
  if (S_ISCHR(mode) || S_ISBLK(mode)) return Error{"Not a regular file (a device)"};
  return Error{"Not a regular file"};
}

}  // namespace

InputFile::~InputFile() {
  if (fd_ >= 0) ::close(fd_);
}

Result<InputFile> open_regular_file(const std::filesystem::path& path) {
  // Refused before opening: opening a device can act on it, opening a pipe waits for a writer.
  struct stat st{};
  if (::stat(path.c_str(), &st) != 0) return system_error(errno);
  if (auto e = refusal(st.st_mode)) return *e;
  // O_NONBLOCK: should the name have been swapped for a pipe meanwhile, the open still returns.
  const int fd = ::open(path.c_str(), O_RDONLY | O_NONBLOCK | O_NOCTTY | O_CLOEXEC);
  if (fd < 0) return system_error(errno);
  // From here on the descriptor is owned, so each early return below closes it. The size 0 is
  // replaced when the file is handed out.
  InputFile file(fd, 0);
  if (::fstat(fd, &st) != 0) return system_error(errno);
  // This second check looks at what was actually opened, in case the name changed after the stat.
  if (auto e = refusal(st.st_mode)) return *e;
  const int flags = ::fcntl(fd, F_GETFL);
  // Restores blocking mode for the reads that follow. A failed F_GETFL leaves the flag set.
  if (flags >= 0) ::fcntl(fd, F_SETFL, flags & ~O_NONBLOCK);
  return InputFile(file.release(), static_cast<uint64_t>(st.st_size));
}

Result<std::string> read_regular_file(const std::filesystem::path& path, uint64_t max_bytes) {
  auto file = open_regular_file(path);
  if (!file) return Error{file.error()};
  auto too_large = [max_bytes] { return Error{"File too large (over " + std::to_string(max_bytes) + " bytes)"}; };
  if (file->size() > max_bytes) return too_large();
  std::string out;
  out.reserve(static_cast<size_t>(file->size()));
  char buf[1 << 16];
  for (;;) {
    const ssize_t r = ::read(file->fd(), buf, sizeof buf);
    if (r < 0 && errno == EINTR) continue;
    if (r < 0) return system_error(errno);
    if (r == 0) break;
    // out.size() never exceeds max_bytes here, so the subtraction cannot wrap. With a bound of 100
    // and 90 bytes read, a further chunk of 20 is refused.
    if (static_cast<uint64_t>(r) > max_bytes - out.size()) return too_large();
    out.append(buf, static_cast<size_t>(r));
  }
  return out;
}

}  // namespace quivertane
