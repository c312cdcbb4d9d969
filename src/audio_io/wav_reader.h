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

// Largest output the reader produces by resampling (4 GiB of floats): a tiny file with a
// very low stored rate would otherwise ask for unbounded memory.
inline constexpr uint64_t WAV_MAX_OUTPUT_SAMPLES = uint64_t{1} << 30;

// Reads a WAV file, mixes it to mono and resamples it linearly to `rate`.
Result<std::vector<float>> load_wav_mono(const std::filesystem::path& path, float rate);

// The same for a file's bytes in memory, with a lower output bound if wanted.
Result<std::vector<float>> decode_wav_mono(std::span<const uint8_t> bytes, float rate,
                                           uint64_t max_output = WAV_MAX_OUTPUT_SAMPLES);

}  // namespace quivertane
