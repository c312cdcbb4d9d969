#pragma once
// An application state for tests: the demo song, engine state and analyzer, no devices.
#include <memory>

#include "engine/engine_shared.h"
#include "mcp/tool_request.h"
#include "state/app_state.h"

namespace quivertane::test {

// The demo project (or `project`), an EngineShared holding its snapshot, an AnalyzerBuffer,
// channels for MIDI input, no streams, no MCP.
std::unique_ptr<AppState> make_test_app(float sample_rate = 44100.0f);
std::unique_ptr<AppState> make_test_app(Project project);

}  // namespace quivertane::test
