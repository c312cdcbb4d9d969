#pragma once
// The tool definitions the assistant is shown: names, descriptions and argument schemas.
// The texts are the assistant's only documentation of the tools and are sent exactly.
#include <span>
#include <string>
#include <vector>

#include "mcp/tool_request.h"

namespace quivertane {

struct AppState;

// One tool, written once: its name, the definition the assistant is shown (built from the name
// on every call) and the handler that runs it on the GUI thread.
struct McpTool {
  const char* name;
  Json (*definition)(const char* name);
  ToolReply (*run)(AppState& app, const Json& args);
};

// The 15 tools in catalogue order (in tools.cpp, beside the handlers).
std::span<const McpTool> mcp_tools();

// The 15 definitions in catalogue order, built anew on every call.
Json mcp_tool_list();

// One definition: name, description and an object schema with these properties and required names.
Json tool_definition(const std::string& name, const std::string& description, Json properties,
                     const std::vector<std::string>& required);

// The pieces the definitions are made of: a property of a JSON type, with a description; the
// "track" and "clip" pair; a note; set_effect's description with every effect key.
Json typed(const char* type);
Json described(const char* type, const char* description);
Json track_and_clip();
Json note_schema();
std::string set_effect_description();

}  // namespace quivertane
