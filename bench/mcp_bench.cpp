// Round trips through the assistant server of the real program: 200 sequential get_project
// calls over its standard input and output, each timed from the request's last byte to the
// reply's line end. A request should wake the window at once, not wait for its keep-alive.
#include <benchmark/benchmark.h>

#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <vector>

extern char** environ;

namespace {

using Clock = std::chrono::steady_clock;

// The program beside this benchmark's folder (build/bench/.. is build/).
std::filesystem::path program_path() {
  std::error_code ec;
  const auto self = std::filesystem::read_symlink("/proc/self/exe", ec);
  return ec ? std::filesystem::path{} : self.parent_path().parent_path() / "quivertane";
}

struct Child {
  pid_t pid = -1;
  int in = -1;   // the child's standard input
  int out = -1;  // the child's standard output
  std::string pending;

  bool start(const std::filesystem::path& bin) {
    int to[2], from[2];
    if (pipe(to) != 0 || pipe(from) != 0) return false;
    posix_spawn_file_actions_t fa;
    posix_spawn_file_actions_init(&fa);
    posix_spawn_file_actions_adddup2(&fa, to[0], 0);
    posix_spawn_file_actions_adddup2(&fa, from[1], 1);
    posix_spawn_file_actions_addopen(&fa, 2, "/dev/null", O_WRONLY, 0);
    posix_spawn_file_actions_addclose(&fa, to[1]);
    posix_spawn_file_actions_addclose(&fa, from[0]);
    const std::string path = bin.string();
    char* argv[] = {const_cast<char*>(path.c_str()), const_cast<char*>("--mcp"), nullptr};
    const int rc = posix_spawn(&pid, path.c_str(), &fa, nullptr, argv, environ);
    posix_spawn_file_actions_destroy(&fa);
    close(to[0]);
    close(from[1]);
    in = to[1];
    out = from[0];
    return rc == 0;
  }

  bool send(const std::string& line) {
    const std::string data = line + "\n";
    size_t done = 0;
    while (done < data.size()) {
      const ssize_t n = write(in, data.data() + done, data.size() - done);
      if (n <= 0) return false;
      done += static_cast<size_t>(n);
    }
    return true;
  }

  // The next reply line, or empty after `timeout`.
  std::string read_line(std::chrono::milliseconds timeout) {
    const auto deadline = Clock::now() + timeout;
    for (;;) {
      if (const size_t nl = pending.find('\n'); nl != std::string::npos) {
        std::string line = pending.substr(0, nl);
        pending.erase(0, nl + 1);
        return line;
      }
      const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(deadline - Clock::now());
      if (left.count() <= 0) return {};
      pollfd p{out, POLLIN, 0};
      if (poll(&p, 1, static_cast<int>(left.count())) <= 0) return {};
      char buf[65536];
      const ssize_t n = read(out, buf, sizeof buf);
      if (n <= 0) return {};
      pending.append(buf, static_cast<size_t>(n));
    }
  }

  ~Child() {
    if (in >= 0) close(in);
    if (out >= 0) close(out);
    if (pid > 0) {
      kill(pid, SIGTERM);
      waitpid(pid, nullptr, 0);
    }
  }
};

void BM_mcp_get_project_round_trip(benchmark::State& state) {
  const auto bin = program_path();
  if (!std::getenv("DISPLAY") || bin.empty() || !std::filesystem::exists(bin)) {
    state.SkipWithError("needs a display and the built program");
    return;
  }
  std::vector<double> ms;
  for (auto _ : state) {
    Child child;
    if (!child.start(bin)) {
      state.SkipWithError("the program did not start");
      return;
    }
    child.send(R"({"jsonrpc":"2.0","id":0,"method":"initialize","params":{"protocolVersion":"2025-06-18","capabilities":{},"clientInfo":{"name":"bench","version":"1"}}})");
    if (child.read_line(std::chrono::seconds(20)).empty()) {
      state.SkipWithError("no initialize reply");
      return;
    }
    child.send(R"({"jsonrpc":"2.0","method":"notifications/initialized"})");
    for (int i = 1; i <= 200; ++i) {
      const std::string call = R"({"jsonrpc":"2.0","id":)" + std::to_string(i) +
                               R"(,"method":"tools/call","params":{"name":"get_project","arguments":{}}})";
      const auto t0 = Clock::now();
      child.send(call);
      const std::string reply = child.read_line(std::chrono::seconds(11));
      const auto t1 = Clock::now();
      if (reply.empty()) {
        state.SkipWithError("a call got no reply");
        return;
      }
      ms.push_back(std::chrono::duration<double, std::milli>(t1 - t0).count());
    }
  }
  std::sort(ms.begin(), ms.end());
  state.counters["median_ms"] = ms[ms.size() / 2];
  state.counters["p99_ms"] = ms[std::min(ms.size() - 1, ms.size() * 99 / 100)];
}
BENCHMARK(BM_mcp_get_project_round_trip)->Iterations(1)->UseRealTime()->Unit(benchmark::kMillisecond);

}  // namespace
