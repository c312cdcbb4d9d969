#pragma once
// Pitches by name: the twelve note names from C and a key's pitch class.
#include <array>
#include <cstdint>

namespace quivertane {

inline constexpr std::array<const char*, 12> NOTE_NAMES{"C", "C#", "D", "D#", "E", "F",
                                                        "F#", "G", "G#", "A", "A#", "B"};

// The key's place within its octave, 0 (C) to 11 (B), below key 0 too.
constexpr int pitch_class(int64_t key) { return static_cast<int>(((key % 12) + 12) % 12); }

}  // namespace quivertane
