#include "app/startup.h"

#include <algorithm>
#include <system_error>
#include <thread>

#include "commands/command_table.h"
#include "engine/engine_stream.h"
#include "engine/transport.h"
#include "mcp/stdio_server.h"
#include "metronome/metronome_stream.h"
#include "midi_in/midi_input.h"
#include "model/demo_project.h"
#include "project_io/favourites.h"

namespace quivertane {

bool mcp_requested(const std::vector<std::string>& args) {
  return std::find(args.begin(), args.end(), "--mcp") != args.end();
}

std::string first_status_text(const std::optional<std::string>& engine_error, bool mcp_on) {
  if (engine_error) return *engine_error;
  if (mcp_on) return "MCP server active (stdio). An AI assistant can now control this project.";
  using enum CommandId;
  return with_keys("Welcome to Quivertane. Press {} to play, {} to record, or press ", {PlayPause, Record}) +
         typed_text(Help) + " for help.";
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

float probe_output_rate(AudioHost* host) { return host ? default_output_rate(*host) : 44100.0f; }

// A failure of the running stream is printed, handed to the next frame and wakes the GUI for it.
void open_engine_output(AudioHost* host, AudioOutput& out, const RepaintHandlePtr& wake) {
  if (!host) {
    out.error = "No audio output device found";
    return;
  }
  auto stream =
      open_engine_stream(*host, out.engine, out.analyzer, handing_over_loss(&audio_error_callback, out.loss, wake));
  if (stream) {
    out.stream = std::move(*stream);
  } else {
    out.error = stream.error();
  }
}

void open_metronome_output(AudioHost* host, MetronomeControl& m, const RepaintHandlePtr& wake) {
  if (!host) {
    m.error = "No audio output device";
    return;
  }
  auto stream = open_metronome_stream(*host, m.shared, handing_over_loss(&metronome_error_callback, m.loss, wake));
  if (stream) {
    m.stream = std::move(*stream);
  } else {
    m.error = stream.error();
  }
}

// Starts the MCP thread; its failure text when the system cannot start a thread, and then
// the server stays off.
std::optional<std::string> start_mcp(const StartupDeps& deps, AppState& app,
                                     const RepaintHandlePtr& repaint) {
  auto [tx, rx] = make_channel<ToolRequest>();
  try {
    if (deps.start_mcp_thread) {
      deps.start_mcp_thread(std::move(tx), repaint);
    } else {
      // Never joined: the program may end while the thread still waits on standard input.
      std::thread(mcp_thread_main, std::move(tx), repaint).detach();
    }
  } catch (const std::system_error& e) {
    return std::string(e.what());
  }
  app.mcp_requests = std::make_shared<Receiver<ToolRequest>>(std::move(rx));
  return std::nullopt;
}

}  // namespace

std::unique_ptr<AppState> build_app_state(GuiContext& ctx, const StartupDeps& deps) {
  auto app = std::make_unique<AppState>();
  // 2. The project's rate is the default output device's.
  const float rate = probe_output_rate(deps.audio);
  // 3. The demo song.
  app->project = demo_project(rate);
  // 4. State shared with the engine, held whatever happens to the stream.
  app->audio_output.engine = std::make_shared<EngineShared>();
  // Published, so that the renderer holds the state of the song's tracks before the first buffer.
  publish_project(*app->audio_output.engine, app->project);
  app->audio_output.analyzer = std::make_shared<AnalyzerBuffer>();
  // 5. The engine output stream.
  open_engine_output(deps.audio, app->audio_output, ctx.repaint);
  // 6. The MCP server, when asked for.
  std::optional<std::string> mcp_failure;
  if (mcp_requested(deps.args)) mcp_failure = start_mcp(deps, *app, ctx.repaint);
  const bool mcp_on = app->mcp_requests != nullptr;
  // 7. The first status text; a server that could not start says so rather than claim it runs.
  app->status = first_status_text(app->audio_output.error, mcp_on);
  if (mcp_failure && !app->audio_output.error)
    app->status = "The MCP server could not start: " + *mcp_failure;
  // 8. No keys held.
  app->held_keys.clear();
  // 9. Metronome state: 100 bpm, 0.6, four beats, off, accent on.
  app->metronome.shared = std::make_shared<MetronomeShared>();
  // 10. The metronome stream.
  open_metronome_output(deps.audio, app->metronome, ctx.repaint);
  // 11. MIDI input: the channel, then the first port.
  auto [tx, rx] = make_midi_channel();
  app->midi_input.gui_context = ctx.repaint;
  app->midi_input.events_tx = std::move(tx);
  app->midi_input.events_rx = std::move(rx);
  app->midi_input.device = deps.midi;
  connect_first_midi_input(app->midi_input);  // no port, or a failure: nothing is said
  // 12. Favourites; a missing or unreadable file gives none.
  app->favourites = load_favourites();
  // 13. Remaining fields keep their start values; the first clip is selected.
  app->selection = Selection::clip_at(0, 0);
  app->current_track = 0;
  // 14. The piano roll opens on the selected clip's notes.
  app->roll_top_key = initial_roll_top_key(app->project);
  return app;
}

}  // namespace quivertane
