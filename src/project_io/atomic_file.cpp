/*
 * Replaces files by writing a temporary named ".{target}.{12 hex}.tmp" in the target's folder,
 * flushing it and renaming it over the target. A reader then finds the old bytes or the new ones,
 * never a mix. The calls run in order: create_temp_beside, then finish_temp, then commit_temp,
 * with discard_temp undoing an uncommitted temporary. Symbolic links are followed first, so the
 * link stays and the file it names is replaced.
 */
#include "project_io/atomic_file.h"

#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <random>
#include <string>

namespace quivertane {
namespace {

Error system_error(int e) { return Error{std::strerror(e)}; }

std::filesystem::path folder_of(const std::filesystem::path& p) {
  const auto parent = p.parent_path();
  return parent.empty() ? std::filesystem::path(".") : parent;
}

// The random part is always exactly 12 lowercase hex digits, which temp_target_name relies on to
// recognise a temporary.
constexpr size_t TEMP_HEX_DIGITS = 12;

// A fresh candidate for a temporary name beside `target`.
std::filesystem::path temp_name_beside(const std::filesystem::path& target) {
  // One generator per thread, so concurrent writers draw names without sharing state, and a
  // collision only costs another attempt in the callers' loops.
  static thread_local std::mt19937_64 rng{std::random_device{}()};
  char suffix[24];
  // Masking keeps 48 bits, which %012llx prints as 12 zero-padded digits: with the leading dot and
  // ".tmp" that is 17 characters, within the 24-byte buffer.
  std::snprintf(suffix, sizeof suffix, ".%012llx.tmp", static_cast<unsigned long long>(rng() & 0xFFFFFFFFFFFFull));
  // Appended one by one: GCC 12 at -O3 takes "." + a moved string for an overlapping copy.
  std::string name = ".";
  name += target.filename().string();
  name += suffix;
  return folder_of(target) / name;
}

// A temporary copy of `from` beside `target`, flushed to disk.
Result<TempFile> copy_beside(const std::filesystem::path& from, const std::filesystem::path& target) {
  const int in = ::open(from.c_str(), O_RDONLY | O_CLOEXEC);
  if (in < 0) return system_error(errno);
  auto temp = create_temp_beside(target);
  if (!temp) {
    ::close(in);
    return temp;
  }
  // Reads in 64 KiB chunks, retrying interrupted reads. On any failure the source is closed and
  // the partial temporary deleted.
  char buf[1 << 16];
  for (;;) {
    const ssize_t r = ::read(in, buf, sizeof buf);
    if (r < 0 && errno == EINTR) continue;
    if (r == 0) break;
    const Status s = r < 0 ? Status(system_error(errno)) : write_all_fd(temp->fd, {buf, static_cast<size_t>(r)});
    if (!s) {
      ::close(in);
      discard_temp(*temp);
      return Error{s.error()};
    }
  }
  ::close(in);
  if (Status s = finish_temp(*temp); !s) return Error{s.error()};
  return temp;
}

}  // namespace

std::optional<std::string_view> temp_target_name(std::string_view name) {
  constexpr std::string_view tail = ".tmp";
  // The shortest accepted name is 19 characters: two dots, 12 hex digits, ".tmp" and a
  // one-character target. For example, ".song.qvt.0123456789ab.tmp" yields "song.qvt".
  if (name.size() < 1 + 1 + TEMP_HEX_DIGITS + tail.size() + 1 || name[0] != '.' || !name.ends_with(tail))
    return std::nullopt;
  name = name.substr(1, name.size() - 1 - tail.size());  // "{target}.{hex}"
  const std::string_view hex = name.substr(name.size() - TEMP_HEX_DIGITS);
  if (name[name.size() - TEMP_HEX_DIGITS - 1] != '.') return std::nullopt;
  for (char c : hex)
    if (!((c >= '0' && c <= '9') || (c >= 'a' && c <= 'f'))) return std::nullopt;
  const std::string_view target = name.substr(0, name.size() - TEMP_HEX_DIGITS - 1);
  if (target.empty()) return std::nullopt;
  return target;
}

Status place_second_name(const std::filesystem::path& from, const std::filesystem::path& target) {
  // Each attempt hard-links `from` under a fresh temporary name and renames that link over
  // `target`, so `from` keeps its name. A taken name (EEXIST) just draws another.
  for (int attempt = 0; attempt < 100; ++attempt) {
    const std::filesystem::path link = temp_name_beside(target);
    if (::link(from.c_str(), link.c_str()) == 0) {
      if (::rename(link.c_str(), target.c_str()) == 0) return ok_status();
      const int e = errno;
      ::unlink(link.c_str());
      return system_error(e);
    }
    if (errno == EEXIST) continue;
    // No hard links here (or none left): a copy does the same, at the cost of the bytes.
    auto copy = copy_beside(from, target);
    if (!copy) return Error{copy.error()};
    // A failed rename leaves the flushed copy behind, so it is removed here.
    if (Status s = commit_temp(*copy); !s) {
      discard_temp(*copy);
      return s;
    }
    return ok_status();
  }
  return system_error(EEXIST);
}

// Locks the folder itself with flock. held_ stays false if the folder cannot be opened, or if the
// lock is already held when not waiting.
FolderLock::FolderLock(const std::filesystem::path& folder, bool wait) {
  fd_ = ::open(folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
  if (fd_ < 0) return;
  int r;
  do {
    r = ::flock(fd_, wait ? LOCK_EX : LOCK_EX | LOCK_NB);
  } while (r != 0 && errno == EINTR);
  held_ = r == 0;
}

FolderLock::~FolderLock() {
  if (fd_ >= 0) ::close(fd_);  // closing releases the lock
}

Result<TempFile> create_temp_beside(const std::filesystem::path& target) {
  for (int attempt = 0; attempt < 100; ++attempt) {
    const std::filesystem::path temp = temp_name_beside(target);
    // O_EXCL makes two writers fail rather than share one temporary. Mode 0666 is narrowed by the
    // umask unless the target's bits are copied below.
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

// The first error of fsync or close is kept. fd becomes -1 either way, so a later discard_temp
// never closes it again.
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

Result<std::filesystem::path> file_a_link_names(const std::filesystem::path& path) {
  std::filesystem::path file = path;
  for (int hops = 0; hops < 40; ++hops) {  // the system's own limit on a chain of links
    struct stat st{};
    if (::lstat(file.c_str(), &st) != 0 || !S_ISLNK(st.st_mode)) return file;
    // st_size is the link text's length, with 255 used when it reports 0. The extra byte lets a
    // text that grew since lstat show up as n reaching the buffer's size.
    std::string to(static_cast<size_t>(st.st_size > 0 ? st.st_size : 255) + 1, '\0');
    const ssize_t n = ::readlink(file.c_str(), to.data(), to.size());
    if (n < 0) return system_error(errno);
    if (static_cast<size_t>(n) >= to.size()) return system_error(ENAMETOOLONG);  // changed meanwhile
    to.resize(static_cast<size_t>(n));
    // A relative link is relative to its own folder, as the system reads it.
    const std::filesystem::path next(to);
    file = next.is_absolute() ? next : file.parent_path() / next;
  }
  return system_error(ELOOP);
}

Status replace_file(const std::filesystem::path& target, const std::function<Status(int fd)>& write) {
  const auto file = file_a_link_names(target);
  if (!file) return Error{file.error()};
  auto temp = create_temp_beside(*file);
  if (!temp) return Error{temp.error()};
  // Removed on every way out but the rename, a failed allocation in `write` included.
  struct Discard {
    TempFile* t;
    ~Discard() {
      if (t) discard_temp(*t);
    }
  } discard{&*temp};
  if (Status s = write(temp->fd); !s) return s;
  // From here finish_temp unlinks on its own failure and a failed commit is discarded explicitly,
  // so the guard must stop.
  discard.t = nullptr;
  if (Status s = finish_temp(*temp); !s) return s;
  if (Status s = commit_temp(*temp); !s) {
    discard_temp(*temp);
    return s;
  }
  // The folder is flushed after the rename so that the new directory entry reaches the disk, not
  // only the bytes.
  sync_folder(folder_of(*file));
  return ok_status();
}

Status write_file_atomically(const std::filesystem::path& target, std::string_view bytes) {
  return replace_file(target, [bytes](int fd) { return write_all_fd(fd, bytes); });
}

Status write_export_file(const std::filesystem::path& target, const std::function<Status(int fd)>& write) {
  const auto file = file_a_link_names(target);
  if (!file) return Error{file.error()};
  // Exports that take this lock run their replace and sweep one after another, so a sweep never
  // deletes a temporary that another export is still writing.
  const FolderLock lock(folder_of(*file), true);
  Status s = replace_file(*file, write);
  const std::string name = file->filename().string();
  // The sweep runs even after a failed replace, but only under the lock and only for this target's
  // temporaries.
  if (lock.held())
    remove_stale_temporaries(folder_of(*file), [&name](std::string_view of) { return of == name; }, {});
  return s;
}

void remove_stale_temporaries(const std::filesystem::path& folder,
                              const std::function<bool(std::string_view target)>& ours,
                              const std::set<std::string>& keep) {
  std::error_code ec;
  for (std::filesystem::directory_iterator it(folder, ec), end; !ec && it != end; it.increment(ec)) {
    const std::string name = it->path().filename().string();
    const auto target = temp_target_name(name);
    if (!target || !ours(*target) || keep.count(name)) continue;
    std::error_code kind;
    // A symbolic link that merely looks like a temporary is left in place.
    if (it->is_regular_file(kind) && !it->is_symlink(kind)) ::unlink(it->path().c_str());
  }
}

}  // namespace quivertane
