/*
 * Tests the WAV writer: float-to-16-bit conversion, the exact header bytes for plain PCM and
 * extensible float files, failure texts, and that streamed writes equal whole-file writes. It also
 * checks how a writer behaves after a disk error. Files go to a per-process directory owned by
 * TempDir, are read back whole with slurp, and their little-endian fields are decoded with u32_at
 * and u16_at at fixed byte offsets.
 */
#include <gtest/gtest.h>

#include <fcntl.h>
#include <unistd.h>

#include <algorithm>
#include <cmath>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <limits>

#include "audio_io/wav_reader.h"
#include "audio_io/wav_writer.h"

namespace quivertane {
namespace {

namespace fs = std::filesystem;

// Creates the directory on construction and removes it with its contents on destruction, so each
// test cleans up even when an assertion returns early.
struct TempDir {
  fs::path path = fs::temp_directory_path() / ("wavwrite-" + std::to_string(::getpid()));
  TempDir() { fs::create_directories(path); }
  ~TempDir() { fs::remove_all(path); }
};

std::vector<uint8_t> slurp(const fs::path& p) {
  std::ifstream in(p, std::ios::binary);
  return {std::istreambuf_iterator<char>(in), {}};
}
uint32_t u32_at(const std::vector<uint8_t>& b, size_t i) {
  // The top byte is widened to uint32_t before shifting by 24, so the shift does not run in signed
  // int.
  return b[i] | (b[i + 1] << 8) | (b[i + 2] << 16) | (uint32_t(b[i + 3]) << 24);
}
uint16_t u16_at(const std::vector<uint8_t>& b, size_t i) { return uint16_t(b[i] | (b[i + 1] << 8)); }

TEST(WavWriter, ExportValues) {
  const float nan = std::numeric_limits<float>::quiet_NaN();
  // Values are scaled by 32767 and truncated toward zero: 0.5 gives 16383.5, stored as 16383, and
  // -0.99999 gives -32766.67, stored as -32766. Values beyond ±1 clamp to ±32767, and NaN gives 0.
  const std::vector<std::pair<float, int16_t>> cases = {
      {1.0f, 32767}, {-1.0f, -32767}, {0.5f, 16383}, {2.0f, 32767}, {-2.0f, -32767},
      {-0.99999f, -32766}, {nan, 0}, {0.0f, 0}};
  for (auto [x, want] : cases) EXPECT_EQ(export_sample_value(x), want) << x;
}

TEST(WavWriter, ShortHeaderBytes) {
  TempDir dir;
  const std::vector<float> frames = {0.5f, -0.5f, 1.0f, -1.0f, 0.0f, 0.25f};
  // The six floats are written as three stereo frames of 4 bytes, so 12 data bytes follow the
  // 44-byte header.
  ASSERT_TRUE(write_wav(dir.path / "s.wav", frames, 44100).ok());
  const auto b = slurp(dir.path / "s.wav");
  ASSERT_EQ(b.size(), 44u + 12u);
  EXPECT_EQ(std::string(b.begin(), b.begin() + 4), "RIFF");
  // The RIFF size counts everything after its own field: 36 header bytes plus the data.
  EXPECT_EQ(u32_at(b, 4), 36u + 4 * 3);
  EXPECT_EQ(std::string(b.begin() + 8, b.begin() + 16), "WAVEfmt ");
  EXPECT_EQ(u32_at(b, 16), 16u);
  EXPECT_EQ(u16_at(b, 20), 1u);
  EXPECT_EQ(u16_at(b, 22), 2u);
  EXPECT_EQ(u32_at(b, 24), 44100u);
  // Byte rate is 2 channels * 2 bytes * 44100.
  EXPECT_EQ(u32_at(b, 28), 4u * 44100);
  EXPECT_EQ(u16_at(b, 32), 4u);
  EXPECT_EQ(u16_at(b, 34), 16u);
  EXPECT_EQ(std::string(b.begin() + 36, b.begin() + 40), "data");
  EXPECT_EQ(u32_at(b, 40), 12u);
  EXPECT_EQ(int16_t(u16_at(b, 44)), 16383);
  EXPECT_EQ(int16_t(u16_at(b, 46)), -16383);

  ASSERT_TRUE(write_wav(dir.path / "e.wav", {}, 44100).ok());
  const auto e = slurp(dir.path / "e.wav");
  ASSERT_EQ(e.size(), 44u);
  EXPECT_EQ(u32_at(e, 4), 36u);
  EXPECT_EQ(u32_at(e, 40), 0u);

  // Rate 0 must not divide by zero: block align comes from the frame layout.
  EXPECT_EQ(u16_at(wav_header({2, 0, false}, 0), 32), 4u);
}

TEST(WavWriter, ExtensibleFloatClipRoundTrips) {
  TempDir dir;
  // 1.5 is past full scale and 1e-30 is tiny; float storage must keep both exactly for the round
  // trip to match.
  const std::vector<float> s = {0.1f, -0.7f, 1.5f, 1e-30f};
  const fs::path p = dir.path / "c.wav";
  const int fd = ::open(p.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
  ASSERT_TRUE(write_clip_wav_fd(fd, s, 48000).ok());
  ::close(fd);
  const auto b = slurp(p);
  // A 68-byte header: 12 bytes of RIFF/WAVE, 8 + 40 of fmt and 8 of the data chunk header, then 4
  // floats.
  ASSERT_EQ(b.size(), 68u + 16u);
  EXPECT_EQ(u32_at(b, 4), 60u + 16);
  EXPECT_EQ(u32_at(b, 16), 40u);
  EXPECT_EQ(u16_at(b, 20), 0xFFFEu);
  EXPECT_EQ(u16_at(b, 22), 1u);
  EXPECT_EQ(u32_at(b, 28), 4u * 48000);
  EXPECT_EQ(u16_at(b, 32), 4u);
  EXPECT_EQ(u16_at(b, 34), 32u);
  // Extension size 22, then valid bits 32 and channel mask 1 for mono.
  EXPECT_EQ(u16_at(b, 36), 22u);
  EXPECT_EQ(u16_at(b, 38), 32u);
  EXPECT_EQ(u32_at(b, 40), 1u);
  const std::vector<uint8_t> guid = {3, 0, 0, 0, 0, 0, 0x10, 0, 0x80, 0, 0, 0xAA, 0, 0x38, 0x9B, 0x71};
  EXPECT_EQ(std::vector<uint8_t>(b.begin() + 44, b.begin() + 60), guid);
  EXPECT_EQ(std::string(b.begin() + 60, b.begin() + 64), "data");
  EXPECT_EQ(u32_at(b, 64), 16u);
  auto back = load_wav_mono(p, 48000);
  ASSERT_TRUE(back.ok()) << back.error();
  EXPECT_EQ(*back, s);
}

TEST(WavWriter, Failures) {
  TempDir dir;
  auto s = write_wav(dir.path / "no" / "such" / "x.wav", std::vector<float>{0, 0}, 44100);
  ASSERT_FALSE(s.ok());
  EXPECT_EQ(s.error(), "No such file or directory");
  // Three samples cannot fill whole stereo frames.
  s = write_wav(dir.path / "odd.wav", std::vector<float>{0, 0, 0}, 44100);
  ASSERT_FALSE(s.ok());
  EXPECT_EQ(s.error(), "The number of samples written is not a multiple of the number of channels.");
  // A channel mask for many channels keeps the lowest 18 bits.
  EXPECT_EQ(u32_at(wav_header({20, 44100, true}, 0), 40), (1u << 18) - 1);
}

TEST(WavWriter, StreamedInPiecesGivesTheSameBytes) {
  TempDir dir;
  std::vector<float> samples(2 * 70000);  // more than the writer's buffer holds
  for (size_t i = 0; i < samples.size(); ++i) samples[i] = std::sin(0.001f * static_cast<float>(i)) * 1.2f;
  for (const WavSpec spec : {WavSpec{2, 44100, false}, WavSpec{1, 48000, true}}) {
    SCOPED_TRACE(spec.is_float);
    ASSERT_TRUE(write_wav_file(dir.path / "whole.wav", spec, samples).ok());
    auto w = WavStreamWriter::create(dir.path / "pieces.wav", spec);
    ASSERT_TRUE(w.ok()) << w.error();
    // Sizes include 0, 1 and 65536 so that pieces cross the writer's buffer boundaries; the list
    // repeats until every sample is appended.
    const size_t sizes[] = {0, 1, 1023, 65536, 3};
    size_t at = 0;
    for (size_t k = 0; at < samples.size(); k = (k + 1) % std::size(sizes)) {
      // The last piece is clipped to what remains.
      const size_t n = std::min(sizes[k], samples.size() - at);
      ASSERT_TRUE(w->append(std::span(samples).subspan(at, n)).ok());
      at += n;
    }
    ASSERT_TRUE(w->finish().ok());
    EXPECT_EQ(slurp(dir.path / "pieces.wav"), slurp(dir.path / "whole.wav"));
  }
  auto odd = WavStreamWriter::create(dir.path / "odd.wav", WavSpec{2, 44100, false});
  ASSERT_TRUE(odd.ok());
  // A partial frame is accepted on append; the mismatch is reported only by finish.
  ASSERT_TRUE(odd->append(std::vector<float>{0, 0, 0}).ok());
  EXPECT_EQ(odd->finish().error(), "The number of samples written is not a multiple of the number of channels.");
  EXPECT_EQ(WavStreamWriter::create(dir.path / "no" / "x.wav", WavSpec{}).error(), "No such file or directory");
}

TEST(WavWriter, AFailedWriteGetsNoSizesThatWouldMakeTheFileLookWhole) {
  TempDir dir;
  const fs::path path = dir.path / "cut.wav";
  const int fd = ::open(path.c_str(), O_RDWR | O_CREAT | O_TRUNC | O_CLOEXEC, 0666);
  ASSERT_GE(fd, 0);
  auto w = WavStreamWriter::start(fd, WavSpec{2, 44100, false});
  ASSERT_TRUE(w.ok()) << w.error();
  // The disk fills under the writer: its descriptor now leads to /dev/full.
  const int saved = ::dup(fd);
  const int full = ::open("/dev/full", O_WRONLY | O_CLOEXEC);
  ASSERT_GE(full, 0);
  // fd now refers to /dev/full, where every write fails for lack of space.
  ASSERT_EQ(::dup2(full, fd), fd);
  // 140000 samples exceed the buffer, so append must write and fails with the system's text.
  EXPECT_EQ(w->append(std::vector<float>(2 * 70000, 0.5f)).error(), "No space left on device");
  ASSERT_EQ(::dup2(saved, fd), fd);  // the file again, for the sizes finish would write
  // finish reports the earlier failure instead of writing the sizes.
  EXPECT_EQ(w->finish().error(), "No space left on device");
  // Appending still returns success, but finish keeps failing.
  ASSERT_TRUE(w->append(std::vector<float>{0, 0}).ok());
  EXPECT_FALSE(w->finish().ok());  // a failed file stays failed
  ::close(full);
  ::close(saved);
  ::close(fd);
  const std::vector<uint8_t> bytes = slurp(path);
  // The file keeps its first header with zero sizes, so it does not claim data it lacks.
  ASSERT_EQ(bytes.size(), 44u);
  EXPECT_EQ(u32_at(bytes, 4), 36u);  // the header as first written: no data
  EXPECT_EQ(u32_at(bytes, 40), 0u);
}

}  // namespace
}  // namespace quivertane
