// Round trips through the assistant server of the real program: 200 sequential get_project
// calls over its standard input and output after five untimed ones, each timed from the
// request's last byte to the reply's line end. A request should wake the window at once, not
// wait for its keep-alive.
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
#include <fstream>
#include <sstream>
#include <string>
#include <thread>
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
    // The window's first frames (context, fonts, first layout) come before the steady state.
    for (int i = 1000; i < 1005; ++i) {
      child.send(R"({"jsonrpc":"2.0","id":)" + std::to_string(i) +
                 R"(,"method":"tools/call","params":{"name":"get_project","arguments":{}}})");
      if (child.read_line(std::chrono::seconds(20)).empty()) {
        state.SkipWithError("no reply while warming up");
        return;
      }
    }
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

// CPU seconds (user and system, every thread) the process has used so far, or -1.
double cpu_seconds(pid_t pid) {
  std::ifstream f("/proc/" + std::to_string(pid) + "/stat");
  std::string text((std::istreambuf_iterator<char>(f)), std::istreambuf_iterator<char>());
  const size_t close = text.rfind(')');  // the command name may hold spaces
  if (close == std::string::npos) return -1;
  std::istringstream in(text.substr(close + 2));
  std::string field;
  unsigned long long utime = 0, stime = 0;
  for (int i = 3; i <= 15 && in >> field; ++i) {
    if (i == 14) utime = std::stoull(field);
    if (i == 15) stime = std::stoull(field);
  }
  return static_cast<double>(utime + stime) / static_cast<double>(sysconf(_SC_CLK_TCK));
}

// The idle window with the assistant server: the share of one core the whole program uses
// over 5 seconds after it has settled, with the keep-alive frame every 60 ms.
void BM_idle_mcp_cpu(benchmark::State& state) {
  const auto bin = program_path();
  if (!std::getenv("DISPLAY") || bin.empty() || !std::filesystem::exists(bin)) {
    state.SkipWithError("needs a display and the built program");
    return;
  }
  double fraction = 0;
  for (auto _ : state) {
    Child child;
    if (!child.start(bin)) {
      state.SkipWithError("the program did not start");
      return;
    }
    child.send(R"({"jsonrpc":"2.0","id":0,"method":"initialize","params":{}})");
    if (child.read_line(std::chrono::seconds(20)).empty()) {
      state.SkipWithError("no initialize reply");
      return;
    }
    std::this_thread::sleep_for(std::chrono::seconds(2));  // the first frames settle
    const double c0 = cpu_seconds(child.pid);
    const auto t0 = Clock::now();
    std::this_thread::sleep_for(std::chrono::seconds(5));
    const double c1 = cpu_seconds(child.pid);
    const double wall = std::chrono::duration<double>(Clock::now() - t0).count();
    if (c0 < 0 || c1 < 0) {
      state.SkipWithError("the program's CPU time cannot be read");
      return;
    }
    fraction = (c1 - c0) / wall;
  }
  state.counters["core_fraction"] = fraction;
}
BENCHMARK(BM_idle_mcp_cpu)->Iterations(1)->UseRealTime()->Unit(benchmark::kMillisecond);

}  // namespace
