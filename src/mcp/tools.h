#pragma once
// The assistant's tools, run on the GUI thread inside a frame. Every check comes first; an
// editing tool then pushes one undo snapshot, changes the project and publishes it, exactly
// like the editor's own commands. A refused call changes nothing and answers an error text.
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "state/app_state.h"
#include "mcp/tool_request.h"
#include "text/unicode_lower.h"
#include "model/result.h"

namespace quivertane {

// The latest timeline beat a clip or note made by the assistant may reach. Without a bound a
// single call could ask for hours of audio and bring down the mixdown.
inline constexpr double MAX_TOOL_BEAT = 10000.0;

// Runs one tool by its exact name with the call's arguments.
ToolReply call_tool(AppState& app, const std::string& name, const Json& args);

// The "track" argument: an unsigned integer below `track_count`.
Result<size_t> track_arg(const Json& args, size_t track_count);

// The "track" and "clip" arguments naming an existing clip.
Result<std::pair<size_t, size_t>> clip_arg(const std::vector<Track>& tracks, const Json& args);

// The argument `key` as a 64-bit float when it is a JSON number of any kind.
std::optional<double> number_arg(const Json& args, const char* key);

// The first of `ids` whose lower-cased name equals `lowered`.
std::optional<InstrumentId> find_instrument_exact(const std::vector<InstrumentId>& ids, std::string_view lowered);

// `exact` when it holds an id, else the first catalogue id whose lower-cased name contains `lowered`.
std::optional<InstrumentId> find_instrument_containing(std::optional<InstrumentId> exact, std::string_view lowered);

}  // namespace quivertane
