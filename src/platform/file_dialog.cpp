/*
 * Shows file dialogs by running zenity, or another given program, as a child process and reading
 * the chosen path from its standard output. run starts the program through posix_spawnp with stdin
 * and stderr on /dev/null, reads the pipe to its end, then reaps the child. ask maps that outcome
 * to a chosen path, a cancel or a failure text.
 */
#include "platform/file_dialog.h"

#include <fcntl.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <vector>

extern char** environ;

namespace quivertane {
namespace {

struct RunResult {
  int spawn_error = 0;  // errno of a failed start
  int exit_code = -1;   // -1 when killed by a signal
  std::string out;
};

// Runs the program with exactly these arguments and collects its standard output.
// The arguments go straight to the program: nothing in a file name can reach a shell.
RunResult run(const std::vector<std::string>& args) {
  RunResult r;
  int pipe_fds[2];
  // O_CLOEXEC keeps both pipe ends out of the child, apart from the write end duplicated onto its
  // standard output.
  if (::pipe2(pipe_fds, O_CLOEXEC) != 0) {
    r.spawn_error = errno;
    return r;
  }
  posix_spawn_file_actions_t actions;
  posix_spawn_file_actions_init(&actions);
  posix_spawn_file_actions_adddup2(&actions, pipe_fds[1], STDOUT_FILENO);
  posix_spawn_file_actions_addopen(&actions, STDIN_FILENO, "/dev/null", O_RDONLY, 0);
  posix_spawn_file_actions_addopen(&actions, STDERR_FILENO, "/dev/null", O_WRONLY, 0);
  std::vector<char*> argv;
  for (const std::string& a : args) argv.push_back(const_cast<char*>(a.c_str()));
  argv.push_back(nullptr);
  pid_t pid = 0;
  const int rc = posix_spawnp(&pid, argv[0], &actions, nullptr, argv.data(), environ);
  posix_spawn_file_actions_destroy(&actions);
  ::close(pipe_fds[1]);
  if (rc != 0) {
    ::close(pipe_fds[0]);
    r.spawn_error = rc;
    return r;
  }
  char buf[4096];
  for (;;) {
    const ssize_t n = ::read(pipe_fds[0], buf, sizeof buf);
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) break;
    r.out.append(buf, static_cast<size_t>(n));
  }
  ::close(pipe_fds[0]);
  int status = 0;
  while (::waitpid(pid, &status, 0) < 0 && errno == EINTR) {
  }
  // A child killed by a signal gets -1, which ask then treats as a cancel.
  r.exit_code = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
  return r;
}

class ZenityDialogs final : public FileDialogs {
 public:
  explicit ZenityDialogs(std::string program) : program_(std::move(program)) {}

  DialogResult open_file(const FileFilter& filter) override {
    return ask({"--file-selection", filter_arg(filter)});
  }
  DialogResult save_file(const FileFilter& filter, const std::string& default_name) override {
    return ask({"--file-selection", "--save", "--filename=" + default_name, filter_arg(filter)});
  }
  DialogResult pick_folder() override { return ask({"--file-selection", "--directory"}); }

 private:
  // For example, name Songs and extension wav give "--file-filter=Songs | *.wav".
  static std::string filter_arg(const FileFilter& f) { return "--file-filter=" + f.name + " | *." + f.extension; }

  DialogResult ask(std::vector<std::string> args) {
    args.insert(args.begin(), program_);
    const RunResult r = run(args);
    // ENOENT or EACCES from spawning, or exit status 127, mean the program is missing or cannot
    // run.
    if (r.spawn_error == ENOENT || r.spawn_error == EACCES || r.exit_code == 127)
      return DialogResult::failed(NO_DIALOG_PROGRAM);
    if (r.spawn_error != 0) return DialogResult::failed(std::string("Cannot show a file dialog: ") + std::strerror(r.spawn_error));
    // zenity exits nonzero when the user cancels; any nonzero exit or empty output counts as a
    // cancel.
    if (r.exit_code != 0 || r.out.empty()) return DialogResult::cancelled();
    std::string path = r.out;
    if (path.back() == '\n') path.pop_back();  // the one line end after the chosen path
    if (path.empty()) return DialogResult::cancelled();
    return DialogResult::chosen(path);
  }

  std::string program_;
};

}  // namespace

FileDialogsPtr make_zenity_dialogs(std::string program) {
  return std::make_shared<ZenityDialogs>(std::move(program));
}

}  // namespace quivertane
