#pragma once
// Reading RIFF/WAVE files into the mono sample lists of audio clips.
//
// Accepts integer PCM (8, 16, 24 in 3 or 4 bytes, 32 bits), 32-bit IEEE float, and both in
// the extensible form. Does not read 64-bit floats, compressed formats or RF64.
#include <cstdint>
#include <filesystem>
#include <span>
#include <vector>

#include "model/result.h"

namespace quivertane {

// The most decoded samples one open (all its clips together) or one import may hold:
// 2^28 floats, 1 GiB, over 90 minutes at 48 kHz. A small file with a very low stored rate, or
// a header that promises more than it holds, can otherwise ask for any amount of memory.
inline constexpr uint64_t DECODE_BUDGET_SAMPLES = uint64_t{1} << 28;

// Reads a WAV file (only a regular file), mixes it to mono and resamples it linearly to
// `rate`. A file whose mono or resampled list would pass `budget` samples is refused before
// anything is decoded; running out of memory is an error text too.
Result<std::vector<float>> load_wav_mono(const std::filesystem::path& path, float rate,
                                         uint64_t budget = DECODE_BUDGET_SAMPLES);

// The same for a file's bytes in memory.
Result<std::vector<float>> decode_wav_mono(std::span<const uint8_t> bytes, float rate,
                                           uint64_t budget = DECODE_BUDGET_SAMPLES);

// The refusal of audio that would pass the budget.
std::string too_much_audio_text(uint64_t budget, float rate);

}  // namespace quivertane
