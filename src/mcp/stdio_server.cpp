#include "mcp/stdio_server.h"

#include <fcntl.h>
#include <unistd.h>

#include <atomic>
#include <cerrno>
#include <csignal>
#include <cstdio>
#include <mutex>
#include <streambuf>

#include "mcp/json_io.h"
#include "mcp/tool_catalogue.h"
#include "project_io/utf8.h"

namespace quivertane {

namespace {

std::atomic<int> g_protocol_fd{-2};  // -2: never reserved, so replies go to descriptor 1
std::mutex g_stdout_mutex;

// Standard input read through a buffer of our own; interrupted reads are repeated, and a
// failing read ends the input like its end does.
class FdReadBuffer : public std::streambuf {
 public:
  explicit FdReadBuffer(int fd) : fd_(fd) {}

 protected:
  int_type underflow() override {
    ssize_t n;
    do {
      n = ::read(fd_, buf_, sizeof buf_);
    } while (n < 0 && errno == EINTR);
    if (n <= 0) return traits_type::eof();
    setg(buf_, buf_, buf_ + n);
    return traits_type::to_int_type(*gptr());
  }

 private:
  int fd_;
  char buf_[1 << 16];
};

// Writes all bytes to the protocol descriptor; a failure is ignored (the request was carried out).
void write_protocol(std::string_view bytes) {
  const int fd = protocol_stdout_fd();
  if (fd < 0) return;
  std::lock_guard lock(g_stdout_mutex);
  while (!bytes.empty()) {
    const ssize_t n = ::write(fd, bytes.data(), bytes.size());
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) return;
    bytes.remove_prefix(static_cast<size_t>(n));
  }
}

Json initialize_result(const Json& params) {
  std::string version = "2024-11-05";
  if (params.is_object()) {
    const auto it = params.find("protocolVersion");
    if (it != params.end() && it->is_string()) version = it->get<std::string>();
  }
  return Json{{"protocolVersion", version},
              {"capabilities", Json{{"tools", Json::object()}}},
              {"serverInfo", Json{{"name", "quivertane"}, {"version", "0.6"}}}};
}

// Hands one call to the GUI thread and waits for its answer; none when the channel is gone.
std::optional<Json> run_tool_call(const Json& params, const ToolCallRoute& route) {
  std::string name;
  Json arguments = Json::object();
  if (params.is_object()) {
    const auto n = params.find("name");
    if (n != params.end() && n->is_string()) name = n->get<std::string>();
    const auto a = params.find("arguments");
    if (a != params.end()) arguments = *a;
  }
  auto [reply_tx, reply_rx] = make_channel<ToolReply>();
  if (!route.requests.send(ToolRequest{std::move(name), std::move(arguments), std::move(reply_tx)}))
    return std::nullopt;
  if (route.gui) route.gui->request_repaint();
  const std::optional<ToolReply> reply = reply_rx.recv_timeout(route.timeout);
  if (!reply) return tool_result(std::string(TIMEOUT_TEXT), true);
  if (reply->ok()) return tool_result(write_json(std::get<Json>(reply->result)), false);
  return tool_result(std::get<std::string>(reply->result), true);
}

}  // namespace

void reserve_protocol_stdout() {
  std::fflush(stdout);
  std::signal(SIGPIPE, SIG_IGN);
  const int kept = ::fcntl(STDOUT_FILENO, F_DUPFD_CLOEXEC, 3);  // -1 when stdout was closed
  if (::dup2(STDERR_FILENO, STDOUT_FILENO) < 0) {
    // No standard error either: stray prints then go nowhere rather than into the protocol.
    const int null_fd = ::open("/dev/null", O_WRONLY | O_CLOEXEC);
    if (null_fd >= 0) {
      ::dup2(null_fd, STDOUT_FILENO);
      ::close(null_fd);
    }
  }
  g_protocol_fd.store(kept, std::memory_order_release);
}

int protocol_stdout_fd() {
  const int fd = g_protocol_fd.load(std::memory_order_acquire);
  return fd == -2 ? STDOUT_FILENO : fd;
}

Json tool_result(const std::string& text, bool is_error) {
  return Json{{"content", Json::array({Json{{"type", "text"}, {"text", text}}})}, {"isError", is_error}};
}

LineOutcome handle_message_line(std::string_view line, const ToolCallRoute& route) {
  if (!utf8_is_valid(line)) return {std::nullopt, true};  // the input can no longer be trusted
  if (utf8_trim_space(line).empty()) return {};  // blank by the Unicode White_Space property
  std::optional<Json> message = parse_json_text(line);
  if (!message || !message->is_object()) return {};
  const auto id_it = message->find("id");
  if (id_it == message->end()) return {};  // notifications and batches get no answer
  Json id = *id_it;
  std::string method;
  if (const auto m = message->find("method"); m != message->end() && m->is_string()) method = m->get<std::string>();
  Json params = Json::object();
  if (const auto p = message->find("params"); p != message->end()) params = *p;
  message.reset();

  Json reply = {{"jsonrpc", "2.0"}, {"id", std::move(id)}};
  if (method == "initialize") {
    reply["result"] = initialize_result(params);
  } else if (method == "ping") {
    reply["result"] = Json::object();
  } else if (method == "tools/list") {
    reply["result"] = Json{{"tools", mcp_tool_list()}};
  } else if (method == "tools/call") {
    std::optional<Json> result = run_tool_call(params, route);
    if (!result) return {std::nullopt, true};
    reply["result"] = std::move(*result);
  } else {
    reply["error"] = Json{{"code", -32601}, {"message", "method not found: " + method}};
  }
  return {write_json(reply), false};
}

void mcp_serve(std::istream& in, const std::function<void(std::string_view)>& write, ToolCallRoute route) {
  std::string line;
  while (std::getline(in, line)) {
    const bool had_newline = !in.eof();
    if (had_newline && !line.empty() && line.back() == '\r') line.pop_back();
    LineOutcome outcome = handle_message_line(line, route);
    if (outcome.stop) break;
    if (outcome.reply) {
      outcome.reply->push_back('\n');
      write(*outcome.reply);
    }
  }
}

void mcp_stdio_loop(Sender<ToolRequest> requests, RepaintHandlePtr gui) {
  FdReadBuffer buffer(STDIN_FILENO);
  std::istream in(&buffer);
  mcp_serve(in, write_protocol, ToolCallRoute{std::move(requests), std::move(gui), TOOL_REPLY_TIMEOUT});
}

void mcp_thread_main(Sender<ToolRequest> requests, RepaintHandlePtr gui) {
  mcp_stdio_loop(std::move(requests), std::move(gui));
}

}  // namespace quivertane
