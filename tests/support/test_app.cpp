/*
 * Builds an AppState for tests with the project, a const snapshot of it shared with the engine, an
 * analyzer, the metronome's shared state, both ends of a MIDI channel and fake file dialogs. The
 * float overload passes the demo project to the other overload. attach_engine_stream adds a stream
 * built on a fake host.
 */
#include "support/test_app.h"

#include "model/demo_project.h"
#include "platform/fake_file_dialog.h"

namespace quivertane::test {

std::unique_ptr<AppState> make_test_app(Project project) {
  auto app = std::make_unique<AppState>();
  app->project = std::move(project);
  app->audio_output.engine = std::make_shared<EngineShared>();
  // This is a separate copy, so later edits to app->project do not reach the engine until a new
  // snapshot is made.
  app->audio_output.engine->project = std::make_shared<const Project>(app->project);
  app->audio_output.analyzer = std::make_shared<AnalyzerBuffer>();
  app->metronome.shared = std::make_shared<MetronomeShared>();
  auto [tx, rx] = make_midi_channel();
  app->midi_input.events_tx = std::move(tx);
  app->midi_input.events_rx = std::move(rx);
  // Tests never open a real dialog: every dialog is cancelled unless a test queues answers.
  app->file_dialogs = std::make_shared<FakeFileDialogs>();
  return app;
}

void attach_engine_stream(AppState& app, FakeAudioHost& host) {
  // The stream is built with empty arguments and no data callback.
  Result<AudioStreamPtr> stream = host.default_output_device()->build_output_stream({}, {}, {});
  // If the build fails, the app is left without a stream.
  if (stream) app.audio_output.stream = std::move(stream).value();
}

std::unique_ptr<AppState> make_test_app(float sample_rate) {
  return make_test_app(demo_project(sample_rate));
}

}  // namespace quivertane::test
