#pragma once
// Reading and writing the JSON of the assistant's wire. The reader keeps the kind of each
// number (unsigned, negative integer, float) and refuses deep nesting; the writer produces
// one fixed compact form, since clients and tests compare replies byte for byte.
#include <optional>
#include <string>
#include <string_view>

#include "mcp/tool_request.h"

namespace quivertane {

// Deepest nesting of arrays and objects a message may have.
inline constexpr int JSON_MAX_DEPTH = 127;

// Exactly one JSON value with only space, tab, CR and LF around it; none on any error.
std::optional<Json> parse_json_text(std::string_view text);

// The compact text: keys ascending, no white space, integers plain, floats shortest
// round-trip with a whole value keeping ".0", non-finite floats as null.
std::string write_json(const Json& value);

// Appends the compact text of `value` to `out`.
void append_json(std::string& out, const Json& value);

// Appends a 64-bit float in the wire's number form.
void append_json_float(std::string& out, double value);

}  // namespace quivertane
