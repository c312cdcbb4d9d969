#pragma once
// The assistant's connection: JSON-RPC messages, one per line, on standard input and output,
// answered strictly one at a time on a thread of their own. Tool calls go to the GUI thread
// over the request channel; everything else is answered here.
#include <chrono>
#include <cstddef>
#include <functional>
#include <istream>
#include <optional>
#include <string>
#include <string_view>

#include "mcp/tool_request.h"
#include "model/channel.h"
#include "platform/repaint.h"

namespace quivertane {

// The longest the server waits for the GUI thread to answer one tool call.
inline constexpr std::chrono::milliseconds TOOL_REPLY_TIMEOUT{10000};

// The longest line the server reads, without its line end. A longer one is skipped to its end
// without being kept, and gets no reply, like any line that cannot be read as a request.
inline constexpr size_t MCP_MAX_LINE_BYTES = size_t{64} << 20;

// The text of a tool-call answer that did not come in time.
inline constexpr std::string_view TIMEOUT_TEXT = "Quivertane did not answer in time";

// Keeps the process's standard output for the protocol alone: the real descriptor is kept
// aside for the replies and descriptor 1 is pointed at standard error, so that no library or
// stray print can corrupt the stream. Also ignores SIGPIPE, so that a client that closed its end
// cannot kill the program. Call once at start-up, before any thread starts, when serving.
void reserve_protocol_stdout();

// The descriptor replies are written to: the reserved one, else 1.
int protocol_stdout_fd();

// The result object of a tools/call: one text content item and the error flag.
Json tool_result(const std::string& text, bool is_error);

// How one tool call reaches the GUI thread and comes back.
struct ToolCallRoute {
  Sender<ToolRequest> requests;
  RepaintHandlePtr gui;  // may be null in tests
  std::chrono::milliseconds timeout = TOOL_REPLY_TIMEOUT;
};

// What one input line leads to.
struct LineOutcome {
  std::optional<std::string> reply;  // the compact reply without its "\n", when one is due
  bool stop = false;                 // not UTF-8, or the request channel is gone: end the server
};

// Handles one line (its "\n" and "\r" already removed): parse, answer, stay silent or stop.
LineOutcome handle_message_line(std::string_view line, const ToolCallRoute& route);

// The server loop over any byte stream: reads lines until the end of input, a read error or a
// line that is not UTF-8, and hands each reply with its "\n" to `write`. Lines longer than
// `max_line` bytes are skipped.
void mcp_serve(std::istream& in, const std::function<void(std::string_view)>& write, ToolCallRoute route,
               size_t max_line = MCP_MAX_LINE_BYTES);

// The server loop over the process's standard input and the reserved standard output.
void mcp_stdio_loop(Sender<ToolRequest> requests, RepaintHandlePtr gui);

// The body of the server thread: runs the loop and drops both handles when it ends.
void mcp_thread_main(Sender<ToolRequest> requests, RepaintHandlePtr gui);

}  // namespace quivertane
