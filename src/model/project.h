#pragma once
// The song records. Plain values: copying a Project copies every track, clip, note and
// automation point, while audio buffers are immutable and shared by handle.
#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <variant>
#include <vector>

#include "model/effect_settings.h"
#include "model/instruments.h"

namespace quivertane {

using Beat = double;

struct Note {
  Beat start = 0;   // beats from the clip's start
  Beat length = 0;  // beats
  float velocity = 0;  // 0..1
  uint8_t key = 0;
  bool operator==(const Note&) const = default;
};

// Immutable mono samples at the project rate; edits build a new buffer.
using AudioSamples = std::vector<float>;
using AudioBuffer = std::shared_ptr<const AudioSamples>;

inline AudioBuffer make_audio_buffer(AudioSamples samples) {
  return std::make_shared<const AudioSamples>(std::move(samples));
}

struct MidiContent {
  std::vector<Note> notes;
  bool operator==(const MidiContent&) const = default;
};
struct AudioContent {
  AudioBuffer buffer;
  // Equal when both hold the same samples (shared or not).
  bool operator==(const AudioContent& o) const {
    if (buffer == o.buffer) return true;
    return buffer && o.buffer && *buffer == *o.buffer;
  }
};
using ClipContent = std::variant<MidiContent, AudioContent>;

struct Clip {
  std::string name;
  ClipContent content;
  Beat start = 0;
  Beat length = 0;  // MIDI clips only; audio clips store 0

  bool is_midi() const { return std::holds_alternative<MidiContent>(content); }
  bool is_audio() const { return std::holds_alternative<AudioContent>(content); }
  std::vector<Note>* notes() {
    auto* m = std::get_if<MidiContent>(&content);
    return m ? &m->notes : nullptr;
  }
  const std::vector<Note>* notes() const {
    auto* m = std::get_if<MidiContent>(&content);
    return m ? &m->notes : nullptr;
  }
  const AudioBuffer* audio() const {
    auto* a = std::get_if<AudioContent>(&content);
    return a ? &a->buffer : nullptr;
  }
  bool operator==(const Clip&) const = default;
};

struct AutomationPoint {
  Beat beat = 0;
  float value = 0;
  bool operator==(const AutomationPoint&) const = default;
};

struct AutomationLane {
  std::string name;  // "volume" or "pan" (a file may bring others)
  std::vector<AutomationPoint> points;  // ascending beat; equal beats keep insertion order
  bool operator==(const AutomationLane&) const = default;
};

struct Track {
  std::string name;
  std::vector<Clip> clips;
  std::vector<AutomationLane> automation_lanes;
  uint64_t color_index = 0;
  EffectSettings effect_settings;
  float volume = 0.8f;
  float pan = 0.0f;
  bool mute = false;
  bool solo = false;
  InstrumentId instrument = 0;  // 0..32, or AUDIO_TRACK

  bool is_audio() const { return instrument == AUDIO_TRACK; }
  bool operator==(const Track&) const = default;
};

struct LoopRegion {
  Beat start = 0;
  Beat end = 0;
  bool enabled = false;
  bool operator==(const LoopRegion&) const = default;
};

struct Project {
  std::vector<Track> tracks;
  std::optional<LoopRegion> loop_region;
  double bpm = 100.0;
  float sample_rate = 44100.0f;
  bool operator==(const Project&) const = default;
};

// A new track: the given name and instrument, defaults elsewhere, colour slot from the
// number of tracks before it (count AND 7).
Track new_track(std::string name, InstrumentId instrument, size_t tracks_before);

// Copies; audio buffers are shared, never copied. These are the value copies of the records,
// named for the places that rely on the sharing rule.
inline Clip clone_clip(const Clip& c) { return c; }
inline std::vector<Track> clone_tracks(const std::vector<Track>& t) { return t; }
inline Project clone_project(const Project& p) { return p; }

// Length in beats: a MIDI clip's length; an audio clip's samples / rate x bpm / 60.
Beat clip_span(const Clip& clip, double bpm, float sample_rate);

// A MIDI clip with the given notes.
Clip make_midi_clip(std::string name, Beat start, Beat length, std::vector<Note> notes = {});
// An audio clip over a buffer.
Clip make_audio_clip(std::string name, Beat start, AudioBuffer buffer);

// Indexed lookups that check both indices.
Track* track_at(Project& p, size_t track);
const Track* track_at(const Project& p, size_t track);
Clip* clip_at(Project& p, size_t track, size_t clip);
const Clip* clip_at(const Project& p, size_t track, size_t clip);

}  // namespace quivertane
