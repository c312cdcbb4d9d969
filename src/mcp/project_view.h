#pragma once
// The JSON views through which the assistant reads the open song.
#include <vector>

#include "state/app_state.h"
#include "mcp/tool_request.h"

namespace quivertane {

// Tempo, transport state as read this frame, and every track with mixer, effects and clips.
Json project_json(const AppState& app);

// One object per note (start, length, key, velocity), in stored order.
Json notes_to_json(const std::vector<Note>& notes);

}  // namespace quivertane
