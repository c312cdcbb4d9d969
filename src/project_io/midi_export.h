#pragma once
// Standard MIDI File (format 1, 480 ticks per quarter note) of a project's notes: a tempo
// track, then one track per instrument track that has notes.
#include <cstdint>
#include <vector>

#include "model/project.h"
#include "model/result.h"

namespace quivertane {

inline constexpr uint32_t MIDI_TICKS_PER_BEAT = 480;

// The whole file's bytes, or "There are no MIDI notes to export".
Result<std::vector<uint8_t>> build_midi_file(const Project& project);

// Appends a variable-length quantity (7-bit groups, most significant first).
void append_vlq(std::vector<uint8_t>& out, uint32_t value);

}  // namespace quivertane
