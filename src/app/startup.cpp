#include "app/startup.h"

#include <algorithm>

#include "model/demo_project.h"

namespace quivertane {

bool mcp_requested(const std::vector<std::string>& args) {
  return std::find(args.begin(), args.end(), "--mcp") != args.end();
}

std::string first_status_text(const std::optional<std::string>& engine_error, bool mcp_on) {
  if (engine_error) return *engine_error;
  if (mcp_on) return "MCP server active (stdio). An AI assistant can now control this project.";
  return "Welcome to Quivertane. Press Space to play, R to record, or press ? for help.";
}

int32_t initial_roll_top_key(const Project& project) {
  if (project.tracks.empty() || project.tracks[0].clips.empty()) return 72;
  const std::vector<Note>* notes = project.tracks[0].clips[0].notes();
  if (!notes || notes->empty()) return 72;
  int64_t sum = 0;
  for (const Note& n : *notes) sum += n.key;
  return static_cast<int32_t>(sum / static_cast<int64_t>(notes->size())) + 9;
}

namespace {

// The device steps come from the audio device layer; until it is wired in, start-up sees
// no device: the rate falls back and both streams stay absent with their texts.
float probe_output_rate() { return 44100.0f; }

void open_engine_output(AudioOutput& out) { out.error = "No audio output device found"; }

void open_metronome_output(MetronomeControl& m) { m.error = "No audio output device"; }

void start_mcp(const StartupDeps& deps, AppState& app, const RepaintHandlePtr& repaint) {
  auto [tx, rx] = make_channel<ToolRequest>();
  app.mcp_requests.emplace(std::move(rx));
  if (deps.start_mcp_thread) {
    deps.start_mcp_thread(std::move(tx), repaint);
    return;
  }
  // MCP server body (mcp_thread_main) is wired here once the MCP module lands; until then
  // the sending end is dropped, which the per-frame drain reads as an empty channel.
  (void)repaint;
}

void connect_first_midi_port(MidiInputState&) {
  // MIDI input (refresh_midi_inputs, connect_midi_input) is wired here once the MIDI
  // layer lands; without it there are no ports, which is reported nowhere.
}

}  // namespace

std::unique_ptr<AppState> build_app_state(GuiContext& ctx, const StartupDeps& deps) {
  auto app = std::make_unique<AppState>();
  // 2. The project's rate is the default output device's.
  const float rate = probe_output_rate();
  // 3. The demo song.
  app->project = demo_project(rate);
  // 4. State shared with the engine, held whatever happens to the stream.
  app->audio_output.engine = std::make_shared<EngineShared>();
  app->audio_output.engine->project = std::make_shared<const Project>(app->project);
  app->audio_output.analyzer = std::make_shared<AnalyzerBuffer>();
  // 5. The engine output stream.
  open_engine_output(app->audio_output);
  // 6. The MCP server, when asked for.
  const bool mcp_on = mcp_requested(deps.args);
  if (mcp_on) start_mcp(deps, *app, ctx.repaint);
  // 7. The first status text.
  app->status = first_status_text(app->audio_output.error, mcp_on);
  // 8. No keys held.
  app->held_keys.clear();
  // 9. Metronome state: 100 bpm, 0.6, four beats, off, accent on.
  app->metronome.shared = std::make_shared<MetronomeShared>();
  // 10. The metronome stream.
  open_metronome_output(app->metronome);
  // 11. MIDI input: the channel, then the first port.
  auto [tx, rx] = make_channel<MidiInEvent>();
  app->midi_input.gui_context = ctx.repaint;
  app->midi_input.events_tx = std::move(tx);
  app->midi_input.events_rx = std::move(rx);
  connect_first_midi_port(app->midi_input);
  // 12. Favourites: read here once the favourites file module lands (none until then).
  // 13. Remaining fields keep their start values; the first clip is selected.
  app->selection = Selection::clip_at(0, 0);
  app->current_track = 0;
  // 14. The piano roll opens on the selected clip's notes.
  app->roll_top_key = initial_roll_top_key(app->project);
  return app;
}

}  // namespace quivertane
