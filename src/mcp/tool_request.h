#pragma once
// One MCP tool call handed from the MCP thread to the GUI thread, and its answer.
#include <string>
#include <variant>

#include <nlohmann/json.hpp>

#include "model/channel.h"

namespace quivertane {

using Json = nlohmann::json;  // objects keep their keys in ascending order

struct ToolReply {
  std::variant<Json, std::string> result;  // a value, or an error text
  bool ok() const { return result.index() == 0; }
};

struct ToolRequest {
  std::string name;
  Json arguments;
  Sender<ToolReply> reply;
};

}  // namespace quivertane
