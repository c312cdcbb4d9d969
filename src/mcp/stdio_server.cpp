#include "mcp/stdio_server.h"

#include <fcntl.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <csignal>
#include <cstdio>
#include <cstring>
#include <mutex>
#include <streambuf>
#include <vector>

#ifdef __GLIBC__
#include <malloc.h>
#endif

#include "mcp/json_io.h"
#include "mcp/tool_catalogue.h"
#include "text/utf8.h"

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

// Splits a stream into lines of at most `limit` bytes. A longer line is read to its end but
// not kept, so that no input can make the server hold more than the limit.
class LineReader {
 public:
  LineReader(std::streambuf& in, size_t limit) : in_(in), limit_(limit), buf_(1 << 16) {}

  struct Got {
    bool any = false;       // false at the end of input
    bool newline = false;   // the line ended with "\n" (not with the end of input)
    bool too_long = false;  // the line was longer than the limit and is not in `line`
  };

  // The next line, without its "\n".
  Got next(std::string& line) {
    line.clear();
    Got got;
    for (;;) {
      if (head_ == tail_ && !fill()) return got;
      got.any = true;
      const char* begin = buf_.data() + head_;
      const char* nl = static_cast<const char*>(std::memchr(begin, '\n', tail_ - head_));
      const size_t take = static_cast<size_t>((nl ? nl : buf_.data() + tail_) - begin);
      if (!got.too_long && line.size() + take > limit_) {
        got.too_long = true;
        release(line);
      }
      if (!got.too_long) line.append(begin, take);
      head_ += take;
      if (nl) {
        ++head_;
        got.newline = true;
        return got;
      }
    }
  }

  // Gives a large line's memory back to the system, so one long request does not keep it.
  static void release(std::string& line) {
    if (line.capacity() < (size_t{1} << 20)) return;
    std::string().swap(line);
#ifdef __GLIBC__
    ::malloc_trim(0);
#endif
  }

 private:
  // Waits for input, then takes what is there without waiting again.
  bool fill() {
    if (in_.sgetc() == std::char_traits<char>::eof()) return false;
    const std::streamsize ready = std::max<std::streamsize>(in_.in_avail(), 1);
    head_ = 0;
    tail_ = static_cast<size_t>(in_.sgetn(buf_.data(), std::min<std::streamsize>(ready, buf_.size())));
    return tail_ > 0;
  }

  std::streambuf& in_;
  size_t limit_;
  std::vector<char> buf_;
  size_t head_ = 0, tail_ = 0;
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

void mcp_serve(std::istream& in, const std::function<void(std::string_view)>& write, ToolCallRoute route,
               size_t max_line) {
  if (!in.rdbuf()) return;
  // One byte more than the limit for a "\r" before the "\n", which is no part of the line.
  LineReader reader(*in.rdbuf(), max_line + 1);
  std::string line;
  for (;;) {
    const LineReader::Got got = reader.next(line);
    if (!got.any) break;
    if (got.too_long) continue;  // unreadable as a request, like text that is not JSON
    if (got.newline && !line.empty() && line.back() == '\r') line.pop_back();
    if (line.size() > max_line) continue;
    LineOutcome outcome = handle_message_line(line, route);
    LineReader::release(line);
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
