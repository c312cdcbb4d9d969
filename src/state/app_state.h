#pragma once
// The one record that holds everything the window shows and edits. Owned by the GUI thread;
// other threads reach it only through the shared handles and channels it holds.
#include <cstdint>
#include <filesystem>
#include <memory>
#include <optional>
#include <string>
#include <unordered_map>
#include <unordered_set>
#include <vector>

#include "metronome/metronome_control.h"
#include "midi_in/midi_input_state.h"
#include "model/channel.h"
#include "model/clipboard.h"
#include "model/project.h"
#include "model/undo_snapshot.h"
#include "platform/audio_device.h"
#include "platform/rect.h"
#include "platform/stream_loss.h"
#include "state/gesture.h"
#include "state/record_state.h"

namespace quivertane {

// Held by handle only, so their headers (and the JSON library) stay out of this one.
struct EngineShared;
struct AnalyzerBuffer;
struct ToolRequest;
class FileDialogs;

// Nothing, or one clip by track and clip index. Indices may be stale; readers check them.
struct Selection {
  bool has_clip = false;
  size_t track = 0;
  size_t clip = 0;

  static Selection none() { return {}; }
  static Selection clip_at(size_t t, size_t c) { return {true, t, c}; }
  bool operator==(const Selection&) const = default;
};

struct AudioOutput {
  std::shared_ptr<EngineShared> engine;
  std::optional<std::string> error;
  std::shared_ptr<AnalyzerBuffer> analyzer;
  AudioStreamPtr stream;
  // Where the running stream's failure waits for the next frame (shared with its error callback).
  StreamLossPtr loss = std::make_shared<StreamLoss>();
};

struct AppState {
  AppState() = default;
  AppState(const AppState&) = delete;
  AppState& operator=(const AppState&) = delete;
  // Releases the parts in a fixed order: the engine stream stops before the metronome's,
  // the request channel closes before the MIDI port.
  ~AppState();

  Project project;
  AudioOutput audio_output;
  bool playing = false;
  Beat playhead = 0;
  std::optional<std::filesystem::path> project_path;
  std::vector<UndoSnapshot> undo_stack;
  std::vector<UndoSnapshot> redo_stack;
  Selection selection = Selection::clip_at(0, 0);
  std::optional<size_t> focused_note;
  std::vector<size_t> selected_notes;
  size_t current_track = 0;
  std::unordered_set<uint8_t> held_keys;
  // The MIDI key each held computer key started, by the toolkit's key code: its release ends
  // that note even after the octave, the modifiers or the keyboard focus changed.
  std::unordered_map<int, uint8_t> piano_notes;
  float next_velocity = 0.8f;
  std::optional<uint8_t> roll_held_key;
  std::optional<uint8_t> keyboard_held_key;
  std::string status;
  std::vector<float> meter_levels;
  MetronomeControl metronome;
  Clipboard clipboard;
  // The one pointer gesture in progress (a drag on the timeline, the roll or a header, a
  // continuous control) with what its frames need.
  Gesture gesture;
  InstrumentId dragged_instrument = AUDIO_TRACK;
  Rect timeline_rect;
  Rect lane_origin;
  // Present for the whole run when started with --mcp.
  std::shared_ptr<Receiver<ToolRequest>> mcp_requests;
  RecordState record;
  bool count_in = true;
  MidiInputState midi_input;
  std::unordered_set<std::string> favourites;
  // The file dialogs the file commands use; when empty they run zenity.
  std::shared_ptr<FileDialogs> file_dialogs;

  // View settings.
  Beat timeline_scroll = 0;
  float timeline_vscroll = 0;
  float px_per_beat = 36;
  Beat roll_scroll = 0;
  float roll_px_per_beat = 90;
  int32_t roll_top_key = 72;
  Beat pen_length = 0.5;
  Beat grid = 0.25;
  int32_t keyboard_octave = 3;
  bool help_open = false;
  uint8_t bottom_tab = 0;
  bool pen_mode = false;
  bool show_browser = true;
  bool show_detail = true;
  bool show_keyboard = true;

  // Counts every replacement of the project (each undo snapshot, undo, redo, open, new):
  // a pointer gesture that began under another generation is abandoned instead of editing
  // indices that may now name something else.
  uint64_t project_generation = 0;
};

}  // namespace quivertane
