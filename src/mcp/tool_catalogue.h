#pragma once
// The tool definitions the assistant is shown: names, descriptions and argument schemas.
// The texts are the assistant's only documentation of the tools and are sent exactly.
#include <string>
#include <vector>

#include "mcp/tool_request.h"

namespace quivertane {

// The 15 definitions in catalogue order, built anew on every call.
Json mcp_tool_list();

// One definition: name, description and an object schema with these properties and required names.
Json tool_definition(const std::string& name, const std::string& description, Json properties,
                     const std::vector<std::string>& required);

}  // namespace quivertane
