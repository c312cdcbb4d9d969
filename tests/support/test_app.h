#pragma once
// An application state for tests: the demo song, engine state and analyzer, no devices.
#include <memory>

#include "engine/engine_shared.h"
#include "mcp/tool_request.h"
#include "platform/fake_audio_device.h"
#include "state/app_state.h"

namespace quivertane::test {

// The demo project (or `project`), an EngineShared holding its snapshot, an AnalyzerBuffer,
// channels for MIDI input, no streams, no MCP.
std::unique_ptr<AppState> make_test_app(float sample_rate = 44100.0f);
std::unique_ptr<AppState> make_test_app(Project project);

// Gives `app` an engine stream on `host` that renders nothing unless the test pulls buffers
// through it (with no data callback: silence): the frames then treat the song as sounding.
void attach_engine_stream(AppState& app, FakeAudioHost& host);

}  // namespace quivertane::test
