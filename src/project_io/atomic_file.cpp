#include "project_io/atomic_file.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <random>

namespace quivertane {
namespace {

Error system_error(int e) { return Error{std::strerror(e)}; }

std::filesystem::path folder_of(const std::filesystem::path& p) {
  const auto parent = p.parent_path();
  return parent.empty() ? std::filesystem::path(".") : parent;
}

}  // namespace

Result<TempFile> create_temp_beside(const std::filesystem::path& target) {
  static thread_local std::mt19937_64 rng{std::random_device{}()};
  const std::string name = target.filename().string();
  for (int attempt = 0; attempt < 100; ++attempt) {
    char suffix[24];
    std::snprintf(suffix, sizeof suffix, ".%012llx.tmp",
                  static_cast<unsigned long long>(rng() & 0xFFFFFFFFFFFFull));
    const std::filesystem::path temp = folder_of(target) / ("." + name + suffix);
    const int fd = ::open(temp.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0666);
    if (fd >= 0) {
      // A replaced file keeps its permissions (a private project stays private).
      struct stat st{};
      if (::stat(target.c_str(), &st) == 0 && S_ISREG(st.st_mode)) ::fchmod(fd, st.st_mode & 07777);
      return TempFile{target, temp, fd};
    }
    if (errno != EEXIST) return system_error(errno);
  }
  return system_error(EEXIST);
}

Status finish_temp(TempFile& file) {
  int err = 0;
  if (::fsync(file.fd) != 0) err = errno;
  if (::close(file.fd) != 0 && err == 0) err = errno;
  file.fd = -1;
  if (err != 0) {
    ::unlink(file.temp.c_str());
    return system_error(err);
  }
  return ok_status();
}

Status commit_temp(const TempFile& file) {
  if (::rename(file.temp.c_str(), file.target.c_str()) != 0) return system_error(errno);
  return ok_status();
}

void discard_temp(TempFile& file) {
  if (file.fd >= 0) ::close(file.fd);
  file.fd = -1;
  ::unlink(file.temp.c_str());
}

void sync_folder(const std::filesystem::path& folder) {
  const int fd = ::open(folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
  if (fd < 0) return;
  ::fsync(fd);
  ::close(fd);
}

Status write_all_fd(int fd, std::string_view bytes) {
  const char* p = bytes.data();
  size_t n = bytes.size();
  while (n > 0) {
    const ssize_t w = ::write(fd, p, n);
    if (w < 0 && errno == EINTR) continue;
    if (w < 0) return system_error(errno);
    p += w;
    n -= static_cast<size_t>(w);
  }
  return ok_status();
}

Status write_file(const std::filesystem::path& target, std::string_view bytes) {
  const int fd = ::open(target.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0666);
  if (fd < 0) return system_error(errno);
  Status s = write_all_fd(fd, bytes);
  if (::close(fd) != 0 && s) return system_error(errno);
  return s;
}

Result<std::string> read_file(const std::filesystem::path& path) {
  const int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC);
  if (fd < 0) return system_error(errno);
  std::string out;
  char buf[1 << 16];
  for (;;) {
    const ssize_t r = ::read(fd, buf, sizeof buf);
    if (r < 0 && errno == EINTR) continue;
    if (r < 0) {
      const int e = errno;
      ::close(fd);
      return system_error(e);
    }
    if (r == 0) break;
    out.append(buf, static_cast<size_t>(r));
  }
  ::close(fd);
  return out;
}

Status write_file_atomically(const std::filesystem::path& target, std::string_view bytes) {
  auto temp = create_temp_beside(target);
  if (!temp) return Error{temp.error()};
  if (Status s = write_all_fd(temp->fd, bytes); !s) {
    discard_temp(*temp);
    return s;
  }
  if (Status s = finish_temp(*temp); !s) return s;
  if (Status s = commit_temp(*temp); !s) {
    discard_temp(*temp);
    return s;
  }
  sync_folder(folder_of(target));
  return ok_status();
}

}  // namespace quivertane
