/*
 * Builds a format-1 Standard MIDI File in memory from a project's note clips. build_midi_file
 * turns each instrument track's notes into on/off events at absolute ticks, sorts them, and writes
 * them as one track chunk whose event times are deltas encoded by append_vlq. Audio tracks and
 * tracks without notes get no chunk. A header and a tempo track built from the project's bpm go
 * before the track chunks.
 */
#include "project_io/midi_export.h"

#include <algorithm>
#include <cmath>

#include "model/numeric.h"

namespace quivertane {
namespace {

// The latest tick a delta can reach: the format's variable-length numbers stop at 4 bytes.
constexpr uint32_t MAX_TICK = 0x0FFFFFFF;

// One Note On (on = 1) or Note Off (on = 0) at an absolute tick; because on is 0 or 1, sorting by
// it puts offs before ons.
struct MidiEvent {
  uint32_t tick;
  uint8_t on;
  uint8_t key;
  uint8_t velocity;
};

// Rounds a beat position to ticks and caps it at hi: for example, 1.5 beats become 720 ticks.
uint32_t tick_of(double beats, uint32_t hi) {
  return std::min(saturating_cast<uint32_t>(std::round(beats * MIDI_TICKS_PER_BEAT)), hi);
}

// Big-endian, as MIDI chunk lengths and header fields are.
void put32(std::vector<uint8_t>& b, uint32_t v) {
  for (int i = 3; i >= 0; --i) b.push_back(static_cast<uint8_t>(v >> (8 * i)));
}

void put_chunk(std::vector<uint8_t>& file, const std::vector<uint8_t>& data) {
  file.insert(file.end(), {'M', 'T', 'r', 'k'});
  put32(file, static_cast<uint32_t>(data.size()));
  file.insert(file.end(), data.begin(), data.end());
}

// Microseconds per beat; kept within the 24 bits of the tempo event (and above 0) instead
// of letting slow tempos wrap around.
uint32_t tempo_of(double bpm) {
  // For example, 120 bpm gives 500000 microseconds. NaN gives 600000 (100 bpm), bpm 0 gives
  // infinity and is clamped to 16777215, and a negative bpm is clamped up to 1.
  const double us = 60000000.0 / bpm;
  if (std::isnan(us)) return 600000;
  return static_cast<uint32_t>(std::clamp(us, 1.0, 16777215.0));
}

}  // namespace

// Collects 7-bit groups least significant first, then emits them in reverse with the high bit set
// on all but the last. For example, 200 (0xC8) gives groups 0x48 and 0x01 and the bytes 0x81 0x48.
// Five groups hold any 32-bit value.
void append_vlq(std::vector<uint8_t>& out, uint32_t value) {
  uint8_t groups[5];
  int n = 0;
  do {
    groups[n++] = static_cast<uint8_t>(value & 0x7F);
    value >>= 7;
  } while (value != 0);
  while (n > 1) out.push_back(static_cast<uint8_t>(groups[--n] | 0x80));
  out.push_back(groups[0]);
}

Result<std::vector<uint8_t>> build_midi_file(const Project& project) {
  std::vector<std::vector<uint8_t>> chunks;
  std::vector<MidiEvent> events;
  for (size_t i = 0; i < project.tracks.size(); ++i) {
    const Track& track = project.tracks[i];
    if (track.is_audio()) continue;
    // The channel follows the track index modulo 16, so index 16 shares channel 0 with index 0.
    const uint8_t channel = static_cast<uint8_t>(i & 15);
    events.clear();
    for (const Clip& clip : track.clips) {
      const auto* notes = clip.notes();
      if (!notes) continue;
      for (const Note& n : *notes) {
        // On is capped one tick below MAX_TICK so that off, at least on + 1, still fits; a
        // zero-length note therefore still lasts one tick.
        const uint32_t on = tick_of(clip.start + n.start, MAX_TICK - 1);
        const uint32_t off = std::max(tick_of(clip.start + n.start + n.length, MAX_TICK), on + 1);
        const float v = n.velocity * 127.0f;
        // Velocity is kept at 1 or above, because a Note On with velocity 0 reads as a Note Off.
        const uint8_t velocity = static_cast<uint8_t>(clamp_nan_low(v, 1.0f, 127.0f));
        // Keys past 127 would set the status bit and break every later event.
        const uint8_t key = std::min<uint8_t>(n.key, 127);
        events.push_back({on, 1, key, velocity});
        events.push_back({off, 0, key, 0});
      }
    }
    if (events.empty()) continue;
    // A note ending on the tick where the same key starts again must stop before the new one
    // starts, or the new note would be cut off.
    std::stable_sort(events.begin(), events.end(), [](const MidiEvent& a, const MidiEvent& b) {
      if (a.tick != b.tick) return a.tick < b.tick;
      return a.on < b.on;  // Note Off first at equal ticks
    });
    // Track name meta event at delta 0. Its length is a single byte, so the name is cut to 100
    // bytes.
    std::vector<uint8_t> data = {0x00, 0xFF, 0x03};
    const size_t name_len = std::min<size_t>(track.name.size(), 100);
    data.push_back(static_cast<uint8_t>(name_len));
    for (size_t i = 0; i < name_len; ++i) data.push_back(static_cast<uint8_t>(track.name[i]));
    uint32_t previous = 0;
    for (const MidiEvent& e : events) {
      append_vlq(data, e.tick - previous);
      previous = e.tick;
      data.push_back(static_cast<uint8_t>((e.on ? 0x90 : 0x80) | channel));
      data.push_back(e.key);
      data.push_back(e.velocity);
    }
    // End of Track meta event.
    data.insert(data.end(), {0x00, 0xFF, 0x2F, 0x00});
    chunks.push_back(std::move(data));
  }
  if (chunks.empty()) return Error{"There are no MIDI notes to export"};

  std::vector<uint8_t> file = {'M', 'T', 'h', 'd', 0, 0, 0, 6, 0, 1};
  // The count includes the tempo track and is capped at 0xFFFF; the loop below writes only count -
  // 1 track chunks, so the header matches what is written.
  const size_t count = std::min<size_t>(chunks.size() + 1, 0xFFFF);
  file.push_back(static_cast<uint8_t>(count >> 8));
  file.push_back(static_cast<uint8_t>(count));
  file.push_back(MIDI_TICKS_PER_BEAT >> 8);
  file.push_back(MIDI_TICKS_PER_BEAT & 0xFF);
  const uint32_t tempo = tempo_of(project.bpm);
  put_chunk(file, {0x00, 0xFF, 0x51, 0x03, static_cast<uint8_t>(tempo >> 16), static_cast<uint8_t>(tempo >> 8),
                   static_cast<uint8_t>(tempo), 0x00, 0xFF, 0x2F, 0x00});
  for (size_t i = 0; i + 1 < count; ++i) put_chunk(file, chunks[i]);
  return file;
}

}  // namespace quivertane
