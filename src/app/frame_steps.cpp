#include "app/frame_steps.h"

#include <algorithm>
#include <array>
#include <cmath>

#include "engine/engine_shared.h"
#include "engine/engine_stream.h"
#include "engine/live_notes.h"
#include "model/numeric.h"

namespace quivertane {

namespace {

// Meter levels a frame copies in its fixed-size record under the engine lock; a song with more
// tracks copies the rest into room made before the lock.
constexpr size_t RECORD_LEVELS = 256;

struct EngineRecord {
  uint64_t position = 0;
  bool playing = false;
  size_t tracks = 0;  // levels the renderer holds
  std::array<float, RECORD_LEVELS> levels;
};

}  // namespace

void take_lost_streams(AppState& app) {
  AudioOutput& out = app.audio_output;
  if (std::optional<std::string> text = out.loss ? out.loss->take() : std::nullopt) {
    out.stream.reset();  // no callback runs after this
    if (out.engine && out.analyzer) silence_lost_engine(*out.engine, *out.analyzer);
    out.error = *text;
    app.status = std::move(*text);
  }
  MetronomeControl& m = app.metronome;
  if (std::optional<std::string> text = m.loss ? m.loss->take() : std::nullopt) {
    m.stream.reset();
    m.error = std::move(*text);
  }
}

void read_engine_state(AppState& app) {
  EngineRecord record;
  if (EngineShared* e = app.audio_output.engine.get()) {
    std::vector<float>& levels = app.meter_levels;
    // The renderer has the track count of the last publish, which is the song's.
    if (levels.size() < app.project.tracks.size()) levels.resize(app.project.tracks.size());
    {
      std::lock_guard lock(e->mutex);
      const std::vector<float>& from = e->renderer.levels;
      record.position = e->position;
      record.playing = e->playing;
      record.tracks = from.size();
      const size_t head = std::min(from.size(), RECORD_LEVELS);
      std::copy_n(from.begin(), head, record.levels.begin());
      if (from.size() > head && levels.size() > head)
        std::copy(from.begin() + head, from.begin() + std::min(from.size(), levels.size()), levels.begin() + head);
    }
    // Tracks past the room made (added since the last publish) read 0 for this frame.
    levels.resize(record.tracks);
    std::copy_n(record.levels.begin(), std::min(record.tracks, RECORD_LEVELS), levels.begin());
  }
  app.playing = record.playing;
  app.playhead = frames_to_beats(record.position, app.project.bpm, app.project.sample_rate);
}

std::optional<std::pair<uint64_t, uint64_t>> loop_region_frames(bool enabled, Beat start, Beat end,
                                                                double bpm, double sample_rate) {
  if (!enabled || !(start < end)) return std::nullopt;
  return std::pair{beats_to_frames(start, bpm, sample_rate), beats_to_frames(end, bpm, sample_rate)};
}

void push_loop_region(AppState& app, bool enabled, Beat start, Beat end) {
  const auto frames = loop_region_frames(enabled, start, end, app.project.bpm,
                                         static_cast<double>(app.project.sample_rate));
  if (EngineShared* e = app.audio_output.engine.get()) {
    std::lock_guard lock(e->mutex);
    e->loop_samples = frames;
  }
}

void sync_metronome(AppState& app) {
  MetronomeControl& m = app.metronome;
  if (!m.shared) return;
  MetronomeShared& s = *m.shared;
  const double bpm = app.project.bpm;
  constexpr auto relaxed = std::memory_order_relaxed;
  s.bpm.store(bpm, relaxed);
  s.volume.store(m.volume, relaxed);
  s.beats_per_bar.store(m.beats_per_bar, relaxed);
  s.enabled.store(m.enabled, relaxed);
  s.accent.store(m.accent, relaxed);
  const bool running = m.enabled && app.playing;
  s.running.store(running, relaxed);
  if (!running) {
    m.ran_last_frame = false;
    m.drift_frames = 0;
    return;
  }
  const double target = std::max(app.playhead + m.latency_ms / 1000.0 * bpm / 60.0, 0.0);
  bool resync = !m.ran_last_frame || m.force_resync;
  if (!resync) {
    const double drift = std::fabs(target - s.current_beat.load(relaxed));
    if (drift > 0.045 * bpm / 60.0) {
      ++m.drift_frames;
      resync = m.drift_frames >= 3;
    } else {
      m.drift_frames = 0;
    }
  }
  if (resync) {
    s.resync_beat.store(target, relaxed);
    // The stream adopts resync_beat when it sees the new generation: release orders the two.
    s.generation.fetch_add(1, std::memory_order_release);
    m.force_resync = false;
    m.drift_frames = 0;
  }
  m.ran_last_frame = true;
}

void request_repaint_unless_idle(const AppState& app, RepaintHandle& repaint) {
  const bool loud = std::any_of(app.meter_levels.begin(), app.meter_levels.end(),
                                [](float l) { return l > 0.002f; });
  // Without a stream "playing" moves nothing: frames then would only lay out the same picture.
  const bool idle = !app.audio_output.stream || (!app.playing && !loud);
  if (!idle || !app.held_keys.empty()) repaint.request_repaint();
}

void drain_midi_input(AppState& app, const LiveNoteFns& live) {
  std::vector<MidiInEvent> events;
  while (auto e = app.midi_input.events_rx.try_recv()) events.push_back(*e);
  if (events.empty()) return;
  // The frame's notes reach the engine together, under one lock, as the batch ends.
  LiveNoteBatch batch(app.audio_output.engine.get());
  for (const MidiInEvent& e : events) {
    if (const auto* on = std::get_if<MidiNoteOn>(&e)) {
      // max() with NaN first would keep NaN; the test is written so NaN gives the floor.
      app.next_velocity = on->velocity > 0.05f ? on->velocity : 0.05f;
      if (live.note_on) live.note_on(app, on->key);
    } else if (const auto* off = std::get_if<MidiNoteOff>(&e)) {
      if (live.note_off) live.note_off(app, off->key);
    }
  }
}

void run_mcp_requests(AppState& app, const ToolFn& call_tool) {
  if (!app.mcp_requests) return;
  std::vector<ToolRequest> requests;
  while (auto r = app.mcp_requests->try_recv()) requests.push_back(std::move(*r));
  for (ToolRequest& r : requests) {
    ToolReply reply = call_tool ? call_tool(app, r.name, r.arguments)
                                : ToolReply{std::string("unknown tool '" + r.name + "'")};
    (void)r.reply.send(std::move(reply));  // the MCP thread may have stopped waiting
  }
}

void mcp_keep_alive(const AppState& app, RepaintHandle& repaint) {
  if (app.mcp_requests) repaint.request_repaint_after(std::chrono::milliseconds(60));
}

void import_first_dropped_file(AppState& app, const std::vector<DroppedFile>& dropped,
                               const ImportFn& import_file) {
  for (const DroppedFile& f : dropped) {
    if (!f.path) continue;
    if (import_file) import_file(app, *f.path);
    return;
  }
}

}  // namespace quivertane
