/*
 * Drives mcp_serve, a line-based JSON-RPC loop, with an input stream and collects everything it
 * writes. A tools/call request travels over a channel of ToolRequest to another thread and waits
 * up to a timeout for the reply. Ping, initialize and tools/list get answers even when no thread
 * ever replies. The tests pin exact reply bytes, which lines get no reply at all, the line length
 * and nesting limits, and how the loop ends on invalid UTF-8 or when the receiving end of the
 * channel is gone.
 */
#include <gtest/gtest.h>

#include <sstream>
#include <thread>

#include "mcp/json_io.h"
#include "mcp/stdio_server.h"
#include "support/counting_repaint.h"

namespace quivertane {
namespace {

using test::CountingRepaint;

// Feeds `input` to the server with a GUI thread that answers every call through `answer`.
std::string serve(const std::string& input,
                  std::function<ToolReply(const ToolRequest&)> answer = nullptr,
                  std::chrono::milliseconds timeout = TOOL_REPLY_TIMEOUT, size_t max_line = MCP_MAX_LINE_BYTES) {
  // The sender goes to the server inside ToolCallRoute, and the receiver goes to the helper
  // thread; each request carries its own reply handle.
  auto [tx, rx] = make_channel<ToolRequest>();
  std::atomic<bool> done{false};
  // The thread polls with try_recv and a 1 ms sleep instead of blocking, so it notices done and
  // exits once mcp_serve returns. With no answer callback, requests are taken but never answered,
  // which leads the server into its timeout path.
  std::thread gui([&, rx = std::move(rx)]() mutable {
    while (!done) {
      if (auto req = rx.try_recv()) {
        if (answer) req->reply.send(answer(*req));
      } else {
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
      }
    }
  });
  // done is set and the thread joined only after mcp_serve returns; joining first would never
  // finish, because the loop only ends on done.
  std::istringstream in(input);
  std::string out;
  mcp_serve(in, [&](std::string_view s) { out.append(s); }, ToolCallRoute{std::move(tx), nullptr, timeout}, max_line);
  done = true;
  gui.join();
  return out;
}

const std::string PING_LINE = "{\"jsonrpc\":\"2.0\",\"id\":9,\"method\":\"ping\"}\n";
const std::string PONG = "{\"id\":9,\"jsonrpc\":\"2.0\",\"result\":{}}\n";

TEST(McpServer, InitializeReplyIsExact) {
  EXPECT_EQ(serve("{\"jsonrpc\":\"2.0\",\"id\":1,\"method\":\"initialize\"}\n"),
            "{\"id\":1,\"jsonrpc\":\"2.0\",\"result\":{\"capabilities\":{\"tools\":{}},"
            "\"protocolVersion\":\"2024-11-05\",\"serverInfo\":{\"name\":\"quivertane\",\"version\":\"0.6\"}}}\n");
  // A string protocolVersion in params is echoed back as it is, even when empty. A non-string
  // value, or params that are not an object, falls back to the default version.
  const struct { const char* params; const char* version; } cases[] = {
      {"{\"protocolVersion\":\"2025-06-18\"}", "\"2025-06-18\""},
      {"{\"protocolVersion\":\"\"}", "\"\""},
      {"{\"protocolVersion\":7}", "\"2024-11-05\""},
      {"[\"2025-06-18\"]", "\"2024-11-05\""},
      {"\"x\"", "\"2024-11-05\""},
  };
  for (const auto& c : cases) {
    const std::string out =
        serve(std::string("{\"id\":2,\"method\":\"initialize\",\"params\":") + c.params + "}\n");
    EXPECT_NE(out.find(std::string("\"protocolVersion\":") + c.version + ","), std::string::npos) << out;
  }
}

// Unknown methods are answered with -32601 and the method name in the message. Names match
// case-sensitively, and a missing or non-string method is reported with an empty name.
TEST(McpServer, MethodsAndErrors) {
  EXPECT_EQ(serve(PING_LINE), PONG);
  EXPECT_EQ(serve("{\"id\":3,\"method\":\"resources/list\"}\n"),
            "{\"error\":{\"code\":-32601,\"message\":\"method not found: resources/list\"},\"id\":3,\"jsonrpc\":\"2.0\"}\n");
  EXPECT_EQ(serve("{\"id\":3}\n"),
            "{\"error\":{\"code\":-32601,\"message\":\"method not found: \"},\"id\":3,\"jsonrpc\":\"2.0\"}\n");
  EXPECT_EQ(serve("{\"id\":3,\"method\":\"Ping\"}\n"),
            "{\"error\":{\"code\":-32601,\"message\":\"method not found: Ping\"},\"id\":3,\"jsonrpc\":\"2.0\"}\n");
  EXPECT_EQ(serve("{\"id\":3,\"method\":5}\n"),
            "{\"error\":{\"code\":-32601,\"message\":\"method not found: \"},\"id\":3,\"jsonrpc\":\"2.0\"}\n");
  const std::string list = serve("{\"id\":4,\"method\":\"tools/list\"}\n");
  EXPECT_EQ(list.rfind("{\"id\":4,\"jsonrpc\":\"2.0\",\"result\":{\"tools\":[{\"description\":", 0), 0u) << list;
}

TEST(McpServer, SilentLinesLeaveTheNextAnswered) {
  // None of these lines gets a reply: blank lines, invalid JSON, a batch array, non-object values,
  // requests without an id, two values on one line, non-ASCII bytes before a request, truncated
  // JSON, and a response-shaped message.
  const char* silent[] = {
      "", "   \t", "\xC2\xA0", "not json", "[{\"id\":1,\"method\":\"ping\"}]", "42", "\"ping\"",
      "{\"method\":\"ping\"}", "{\"jsonrpc\":\"2.0\",\"method\":\"notifications/initialized\"}",
      "{\"id\":1,\"method\":\"ping\"} {\"id\":2,\"method\":\"ping\"}", "\xC2\xA0{\"id\":1,\"method\":\"ping\"}",
      "{\"id\":1,\"method\":\"ping\"", "{\"result\":{},\"jsonrpc\":\"2.0\"}",
  };
  // Putting a ping after each silent line shows the server recovered, because the whole output
  // must be exactly one PONG.
  for (const char* line : silent) EXPECT_EQ(serve(std::string(line) + "\n" + PING_LINE), PONG) << line;
  // Spaces and tabs around a request are fine; CRLF is a line end; the last line needs no "\n".
  EXPECT_EQ(serve(" \t{\"id\":9,\"method\":\"ping\"}\t \n"), PONG);
  EXPECT_EQ(serve("{\"id\":9,\"method\":\"ping\"}\r\n"), PONG);
  EXPECT_EQ(serve("{\"id\":9,\"method\":\"ping\"}"), PONG);
}

TEST(McpServer, LinesPastTheLimitAreSkipped) {
  // A ping padded with spaces to exactly the limit is read; one byte more and it is skipped,
  // however it ends, and the line after it is answered.
  const size_t limit = 300000;  // past the reader's 64 KB buffer
  const std::string ping = PING_LINE.substr(0, PING_LINE.size() - 1);
  const std::string at_limit = ping + std::string(limit - ping.size(), ' ');
  const auto serve_small = [&](const std::string& in) { return serve(in, nullptr, TOOL_REPLY_TIMEOUT, limit); };
  EXPECT_EQ(serve_small(at_limit + "\n"), PONG);
  EXPECT_EQ(serve_small(at_limit + "\r\n"), PONG);  // the line end is not part of the line
  // One extra space makes the line limit + 1 bytes long, so it is dropped, and only the ping that
  // follows is answered.
  EXPECT_EQ(serve_small(at_limit + " \n" + PING_LINE), PONG);
  // A line three times the limit is skipped to its own newline, and both pings after it are
  // answered.
  EXPECT_EQ(serve_small(std::string(3 * limit, 'x') + "\n" + PING_LINE + PING_LINE), PONG + PONG);
  EXPECT_EQ(serve_small(at_limit + " "), "");  // a last line without "\n"
}

// The id is parsed and written back in canonical form, not copied as text. Object keys get sorted,
// 1.50 loses its trailing zero, 1e2 becomes the float 100.0, and the uint64 maximum stays an
// integer.
TEST(McpServer, IdsComeBackInWrittenForm) {
  const struct { const char* id; const char* back; } cases[] = {
      {"null", "null"}, {"\"abc\"", "\"abc\""}, {"{\"b\":1,\"a\":[2]}", "{\"a\":[2],\"b\":1}"},
      {"1.50", "1.5"},  {"-7", "-7"},           {"1e2", "100.0"},  {"18446744073709551615", "18446744073709551615"},
  };
  for (const auto& c : cases)
    EXPECT_EQ(serve(std::string("{\"method\":\"ping\",\"id\":") + c.id + "}\n"),
              std::string("{\"id\":") + c.back + ",\"jsonrpc\":\"2.0\",\"result\":{}}\n");
}

TEST(McpServer, NestingLimit) {
  // The outer request object adds one level, so with_params(depth) gives a line nested depth
  // levels deep.
  const auto with_params = [](int depth) {
    return "{\"id\":1,\"method\":\"ping\",\"params\":" + std::string(depth - 1, '[') + std::string(depth - 1, ']') + "}\n";
  };
  EXPECT_EQ(serve(with_params(127)), "{\"id\":1,\"jsonrpc\":\"2.0\",\"result\":{}}\n");
  // At 128 levels the line fails to parse and stays silent, like any other bad line, so only the
  // following ping is answered.
  EXPECT_EQ(serve(with_params(128) + PING_LINE), PONG);
}

// Invalid UTF-8 stops the loop. After the first PONG, neither the bad line nor the ping after it
// gets a reply, whether the bad bytes sit inside a string or form a line of their own.
TEST(McpServer, BadUtf8EndsTheServer) {
  EXPECT_EQ(serve(PING_LINE + "{\"id\":1,\"method\":\"\xFF\"}\n" + PING_LINE), PONG);
  EXPECT_EQ(serve(PING_LINE + "\xC0\xAF\n" + PING_LINE), PONG);
}

TEST(McpServer, ToolCallsReachTheGuiThread) {
  std::vector<std::pair<std::string, std::string>> seen;
  const auto answer = [&](const ToolRequest& r) {
    seen.emplace_back(r.name, write_json(r.arguments));
    // A string reply becomes an error result; a Json reply becomes a success.
    if (r.name == "fail") return ToolReply{std::string("it \"failed\"")};
    return ToolReply{Json{{"ok", true}}};
  };
  const std::string out = serve(
      "{\"id\":1,\"method\":\"tools/call\",\"params\":{\"name\":\"get_project\",\"arguments\":{\"b\":2,\"a\":1}}}\n"
      "{\"id\":2,\"method\":\"tools/call\",\"params\":{\"name\":\"fail\"}}\n"
      "{\"id\":3,\"method\":\"tools/call\"}\n"
      "{\"id\":4,\"method\":\"tools/call\",\"params\":{\"name\":5,\"arguments\":[1,\"x\"]}}\n",
      answer);
  // The tool's result is written as text inside a single content item of type text. isError is
  // false for a Json reply and true for a string reply, whose quotes get escaped for the outer
  // line.
  EXPECT_EQ(out,
            "{\"id\":1,\"jsonrpc\":\"2.0\",\"result\":{\"content\":[{\"text\":\"{\\\"ok\\\":true}\",\"type\":\"text\"}],\"isError\":false}}\n"
            "{\"id\":2,\"jsonrpc\":\"2.0\",\"result\":{\"content\":[{\"text\":\"it \\\"failed\\\"\",\"type\":\"text\"}],\"isError\":true}}\n"
            "{\"id\":3,\"jsonrpc\":\"2.0\",\"result\":{\"content\":[{\"text\":\"{\\\"ok\\\":true}\",\"type\":\"text\"}],\"isError\":false}}\n"
            "{\"id\":4,\"jsonrpc\":\"2.0\",\"result\":{\"content\":[{\"text\":\"{\\\"ok\\\":true}\",\"type\":\"text\"}],\"isError\":false}}\n");
  // Arguments arrive already parsed, so their keys are sorted. Missing params or arguments become
  // an empty object, a non-string name becomes the empty string, and a non-object arguments value
  // passes through unchanged.
  const std::vector<std::pair<std::string, std::string>> expected = {
      {"get_project", "{\"a\":1,\"b\":2}"}, {"fail", "{}"}, {"", "{}"}, {"", "[1,\"x\"]"}};
  EXPECT_EQ(seen, expected);
}

// Nothing reads the channel here, so the tool call waits out the 30 ms timeout.
TEST(McpServer, SlowGuiGetsTheTimeoutTextAndStillRunsTheCall) {
  auto [tx, rx] = make_channel<ToolRequest>();
  auto repaint = std::make_shared<CountingRepaint>();
  std::istringstream in("{\"id\":1,\"method\":\"tools/call\",\"params\":{\"name\":\"undo\"}}\n" + PING_LINE);
  std::string out;
  mcp_serve(in, [&](std::string_view s) { out.append(s); },
            ToolCallRoute{std::move(tx), repaint, std::chrono::milliseconds(30)});
  // The timeout is reported as an error tool result, and the server then goes on to answer the
  // next ping.
  EXPECT_EQ(out,
            "{\"id\":1,\"jsonrpc\":\"2.0\",\"result\":{\"content\":[{\"text\":\"Quivertane did not answer in "
            "time\",\"type\":\"text\"}],\"isError\":true}}\n" + PONG);
  EXPECT_EQ(repaint->now.load(), 1);
  // The call still waits for the GUI thread; its late answer goes nowhere and fails quietly.
  auto late = rx.try_recv();
  ASSERT_TRUE(late);
  EXPECT_EQ(late->name, "undo");
  EXPECT_FALSE(late->reply.send(ToolReply{Json{{"ok", true}}}));
}

TEST(McpServer, StopsWhenTheGuiSideIsGone) {
  auto [tx, rx] = make_channel<ToolRequest>();
  { auto gone = std::move(rx); }
  std::istringstream in(PING_LINE + "{\"id\":1,\"method\":\"tools/call\",\"params\":{\"name\":\"undo\"}}\n" + PING_LINE);
  std::string out;
  mcp_serve(in, [&](std::string_view s) { out.append(s); }, ToolCallRoute{std::move(tx), nullptr});
  // The first ping is answered. The tool call then finds the receiver gone and the loop ends, so
  // neither it nor the last ping gets a reply.
  EXPECT_EQ(out, PONG);
}

TEST(McpServer, ToolResultShape) {
  EXPECT_EQ(write_json(tool_result("hi", false)),
            "{\"content\":[{\"text\":\"hi\",\"type\":\"text\"}],\"isError\":false}");
}

}  // namespace
}  // namespace quivertane
