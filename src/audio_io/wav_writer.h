#pragma once
// Writing RIFF/WAVE files: the 16-bit stereo exports and the 32-bit float clip files.
//
// Writes 16-bit signed integer samples in the short 44-byte header and 32-bit float samples
// in the 68-byte extensible header. Writes no other sample formats and no files over 4 GiB.
#include <cstdint>
#include <filesystem>
#include <optional>
#include <span>
#include <string>
#include <vector>

#include "model/result.h"

namespace quivertane {

// What a file holds: channel count, rate, and either 16-bit integer or 32-bit float samples.
struct WavSpec {
  uint16_t channels = 2;
  uint32_t sample_rate = 44100;
  bool is_float = false;  // 32-bit IEEE float; otherwise 16-bit signed integer
};

// The header bytes for `data_bytes` bytes of samples: the short form for 16-bit files of at
// most two channels, the extensible form otherwise.
std::vector<uint8_t> wav_header(const WavSpec& spec, uint32_t data_bytes);

// A WAV file written as its samples come: the header with zero sizes first, the samples
// through a fixed buffer, the real sizes at `finish`. The bytes are those write_wav_fd writes
// for all the samples at once.
class WavStreamWriter {
 public:
  // Writes the header into `fd`, which the writer does not own and never closes.
  static Result<WavStreamWriter> start(int fd, const WavSpec& spec);
  // Creates (or truncates) the file at `path`; the writer closes it.
  static Result<WavStreamWriter> create(const std::filesystem::path& path, const WavSpec& spec);
  WavStreamWriter(WavStreamWriter&& other) noexcept;
  WavStreamWriter& operator=(WavStreamWriter&&) = delete;
  ~WavStreamWriter();

  // Appends interleaved samples; fails when the file would pass 4 GiB or a write fails.
  Status append(std::span<const float> samples);
  // Flushes, checks the sample count against the channels, writes the sizes, closes an owned
  // file. After a failed write it writes no sizes and returns that failure.
  Status finish();

 private:
  WavStreamWriter(int fd, bool owned, const WavSpec& spec);
  Status flush();

  int fd_ = -1;
  bool owned_ = false;
  WavSpec spec_;
  uint64_t samples_ = 0;
  size_t header_bytes_ = 0;
  std::vector<uint8_t> buf_;
  size_t fill_ = 0;
  std::optional<std::string> failed_;  // the first write that failed
};

// Writes interleaved samples to an open file descriptor, from its current start: header with
// zero sizes, the samples, then the real sizes. Floats are written unchanged; integer samples
// as trunc(clamp(x, -1, 1) x 32767), NaN as 0.
Status write_wav_fd(int fd, const WavSpec& spec, std::span<const float> samples);

// Creates (or truncates) the file at `path` and writes it as write_wav_fd does.
Status write_wav_file(const std::filesystem::path& path, const WavSpec& spec, std::span<const float> samples);

// The exports: interleaved stereo frames as 16-bit integers.
Status write_wav(const std::filesystem::path& path, std::span<const float> samples, uint32_t sample_rate);

// An audio clip's samples as a mono 32-bit float file, into an open descriptor.
Status write_clip_wav_fd(int fd, std::span<const float> samples, uint32_t sample_rate);

// The 16-bit value an export writes for a sample.
int16_t export_sample_value(float x);

}  // namespace quivertane
