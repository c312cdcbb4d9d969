// Any bytes as lines from an assistant: each line goes through the server's message handling,
// and each line that is a {"name", "arguments"} object runs as a tool call on one song, so that
// sequences of edits are explored. Nothing may crash, and every view must stay writable.
#include <cstdint>
#include <cstdlib>
#include <string_view>

#include "edit/command.h"
#include "engine/engine_shared.h"
#include "mcp/json_io.h"
#include "mcp/project_view.h"
#include "mcp/stdio_server.h"
#include "mcp/tools.h"
#include "model/demo_project.h"

using namespace quivertane;

namespace {

// One engine state for the whole run: building one reserves the live voice pool, which took
// three quarters of each input's time under the sanitizers. Each input finds it as a new one
// is (stopped at 0, no loop, no voice) and publishes its own song into it; the tools change
// nothing else of it.
EngineSharedPtr fresh_engine() {
  static const EngineSharedPtr engine = std::make_shared<EngineShared>();
  std::lock_guard lock(engine->mutex);
  engine->playing = false;
  engine->position = 0;
  engine->loop_samples.reset();
  engine->renderer.voices.clear();
  return engine;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  AppState app;
  app.project = demo_project(44100.0f);
  app.audio_output.engine = fresh_engine();
  publish_project(app);
  // A route whose GUI side is gone: tools/call ends the loop instead of waiting.
  ToolCallRoute route{make_channel<ToolRequest>().first, nullptr, std::chrono::milliseconds(0)};
  std::string_view rest(reinterpret_cast<const char*>(data), size);
  for (int calls = 0; !rest.empty() && calls < 64; ++calls) {
    const size_t nl = rest.find('\n');
    const std::string_view line = rest.substr(0, nl);
    rest = nl == std::string_view::npos ? std::string_view() : rest.substr(nl + 1);
    (void)handle_message_line(line, route);
    const auto v = parse_json_text(line);
    if (!v || !v->is_object()) continue;
    const auto name = v->find("name");
    const auto args = v->find("arguments");
    if (name == v->end() || !name->is_string()) continue;
    const ToolReply r = call_tool(app, name->get<std::string>(), args == v->end() ? Json::object() : *args);
    if (r.ok()) (void)write_json(std::get<Json>(r.result));
    if (write_json(project_json(app)).empty()) std::abort();
  }
  return 0;
}
