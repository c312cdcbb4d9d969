/*
 * Tests WAV decoding to mono floats on in-memory bytes from wav_bytes, and file loading through
 * load_wav_mono. Covered are header validation with exact error texts, integer and float sample
 * scaling, averaging of channels into one, and linear resampling to the requested rate. Also
 * covered are a sample budget that refuses oversized audio, file-level errors, and skipping
 * unknown chunks. decode_ok wraps the success path so content checks can follow directly.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <filesystem>
#include <fstream>
#include <limits>

#include <unistd.h>

#include "audio_io/wav_reader.h"
#include "support/wav_bytes.h"

namespace quivertane {
namespace {

using test::WavFields;
using test::wav_bytes;

// A failed decode is reported with its error text and yields an empty vector, so later checks fail
// on content instead of dereferencing an error.
std::vector<float> decode_ok(const std::vector<uint8_t>& bytes, float rate) {
  auto r = decode_wav_mono(bytes, rate);
  EXPECT_TRUE(r.ok()) << r.error();
  return r.ok() ? *r : std::vector<float>{};
}

TEST(WavReader, HeaderErrorsGiveTheirTexts) {
  // Default payload: two 16-bit samples.
  const std::vector<uint8_t> two = test::le16_samples({1, 2});
  struct Case {
    const char* what;
    std::vector<uint8_t> bytes;
    std::string error;
  };
  // Starts from the default fields, applies one change and builds the bytes. An empty data
  // argument falls back to `two`.
  auto with = [&](auto change, std::vector<uint8_t> data = {}) {
    WavFields f;
    change(f);
    return wav_bytes(f, data.empty() ? two : data);
  };
  const std::string ill = "Ill-formed WAVE file: ";
  // Each case breaks one rule and compares the whole error text. Structural faults share the
  // "Ill-formed" prefix; an unsupported format tag or subformat and a zero sample rate have texts
  // of their own.
  std::vector<Case> cases = {
      {"empty", {}, "Failed to read enough bytes."},
      {"ends in header", {'R', 'I', 'F', 'F', 0, 0}, "Failed to read enough bytes."},
      {"no riff", {'R', 'I', 'F', 'X', 0, 0, 0, 0, 'W', 'A', 'V', 'E'}, ill + "no RIFF tag found"},
      {"no wave", {'R', 'I', 'F', 'F', 0, 0, 0, 0, 'A', 'V', 'I', ' '}, ill + "no WAVE tag found"},
      {"data first", with([](WavFields& f) { f.fmt_first = false; }), ill + "missing fmt chunk"},
      {"fmt 14", with([](WavFields& f) { f.fmt_len = 14; }), ill + "invalid fmt chunk size"},
      {"pcm fmt 20", with([](WavFields& f) { f.fmt_len = 20; }), ill + "unexpected fmt chunk size"},
      {"float fmt 40", with([](WavFields& f) { f.tag = 3; f.bits = 32; f.fmt_len = 40; }),
       ill + "unexpected fmt chunk size"},
      {"ext fmt 18", with([](WavFields& f) { f.tag = 0xFFFE; f.fmt_len = 18; }), ill + "unexpected fmt chunk size"},
      {"pcm 18 with 32 bits", with([](WavFields& f) { f.fmt_len = 18; f.bits = 32; }),
       ill + "bits per sample is not 8 or 16"},
      {"float ext size", with([](WavFields& f) { f.tag = 3; f.bits = 32; f.fmt_len = 18; f.ext_size = 4; }),
       ill + "unexpected WAVEFORMATEX size"},
      {"float 64", with([](WavFields& f) { f.tag = 3; f.bits = 64; }, std::vector<uint8_t>(16)),
       ill + "bits per sample is not 32"},
      {"extensible size", with([](WavFields& f) { f.tag = 0xFFFE; f.fmt_len = 40; f.ext_size = 20; }),
       ill + "unexpected WAVEFORMATEXTENSIBLE size"},
      {"zero channels", with([](WavFields& f) { f.channels = 0; f.block_align = 2; f.byte_rate = 1; }),
       ill + "file contains zero channels"},
      {"bits exceed", with([](WavFields& f) { f.bits = 24; f.block_align = 2; }),
       ill + "sample bits exceeds size of sample"},
      {"byte rate", with([](WavFields& f) { f.byte_rate = 12345; }), ill + "inconsistent fmt chunk"},
      {"bits 12", with([](WavFields& f) { f.bits = 12; f.block_align = 2; }),
       ill + "bits per sample is not a multiple of 8"},
      {"bits 0", with([](WavFields& f) { f.bits = 0; f.block_align = 2; }), ill + "bits per sample is 0"},
      {"odd data", with([](WavFields& f) { f.data_len_override = 3; }, {1, 2, 3}),
       ill + "data chunk length is not a multiple of sample size"},
      {"half frame", with([](WavFields& f) { f.channels = 2; }, {1, 2}), ill + "invalid data chunk length"},
      {"tag 2", with([](WavFields& f) { f.tag = 2; }), "The wave format of the file is not supported."},
      {"ext subformat", with([](WavFields& f) { f.tag = 0xFFFE; f.fmt_len = 40; f.sub_format = 2; }),
       "The wave format of the file is not supported."},
      {"rate 0", with([](WavFields& f) { f.rate = 0; }), "The file's sample rate is 0 Hz."},
  };
  // Every case is decoded at 44100 Hz; only the header decides the outcome.
  for (const Case& c : cases) {
    auto r = decode_wav_mono(c.bytes, 44100);
    ASSERT_FALSE(r.ok()) << c.what;
    EXPECT_EQ(r.error(), c.error) << c.what;
  }
}

TEST(WavReader, IntegerScalingAndMonoMix) {
  // 16-bit stereo: (l / 32768 + r / 32768) / 2.
  WavFields st;
  st.channels = 2;
  // Worked: frame 0 is 16384 / 32768 = 0.5 and -32768 / 32768 = -1, averaging to -0.25.
  auto out = decode_ok(wav_bytes(st, test::le16_samples({16384, -32768, 1, 3})), 44100);
  ASSERT_EQ(out.size(), 2u);
  EXPECT_EQ(out[0], (0.5f + -1.0f) / 2.0f);
  EXPECT_EQ(out[1], (1.0f / 32768 + 3.0f / 32768) / 2.0f);

  WavFields u8;
  u8.bits = 8;
  // 8-bit data is unsigned around 128: (b - 128) / 128 gives 0, -1 and 127/128.
  out = decode_ok(wav_bytes(u8, {128, 0, 255}), 44100);
  EXPECT_EQ(out, (std::vector<float>{0.0f, -1.0f, 127.0f / 128.0f}));

  WavFields i32;
  i32.bits = 32;
  std::vector<uint8_t> d32;
  // 32-bit extremes scale by 2^31: 0x80000000 gives exactly -1, and 0x7FFFFFFF rounds to 1.0f in
  // float.
  test::put32(d32, 0x80000000u);
  test::put32(d32, 0x7FFFFFFFu);
  out = decode_ok(wav_bytes(i32, d32), 44100);
  EXPECT_EQ(out, (std::vector<float>{-1.0f, 1.0f}));

  // 24 bits in 4-byte containers (extensible, valid bits 24): the fourth byte is ignored.
  WavFields e24;
  e24.tag = 0xFFFE;
  e24.fmt_len = 40;
  e24.bits = 32;
  e24.valid_bits = 24;
  // Little-endian 0x800000 is -8388608, which gives -1; 0x7FFFFF is 8388607, just under 1.
  out = decode_ok(wav_bytes(e24, {0x00, 0x00, 0x80, 0x7F, 0xFF, 0xFF, 0x7F, 0x01}), 44100);
  EXPECT_EQ(out, (std::vector<float>{-1.0f, 8388607.0f / 8388608.0f}));

  WavFields three;
  three.channels = 3;
  // Three channels make one frame whose samples are summed and divided by 3.
  out = decode_ok(wav_bytes(three, test::le16_samples({3, 6, 9})), 44100);
  ASSERT_EQ(out.size(), 1u);
  EXPECT_EQ(out[0], (3.0f / 32768 + 6.0f / 32768 + 9.0f / 32768) / 3.0f);
}

TEST(WavReader, FloatKeepsValuesIncludingNaN) {
  WavFields f;
  f.tag = 3;
  f.bits = 32;
  const float nan = std::numeric_limits<float>::quiet_NaN();
  // Float samples pass through unscaled, even above 1, and NaN is not replaced.
  auto out = decode_ok(wav_bytes(f, test::f32_samples({1.5f, -2.0f, nan})), 44100);
  ASSERT_EQ(out.size(), 3u);
  EXPECT_EQ(out[0], 1.5f);
  EXPECT_EQ(out[1], -2.0f);
  EXPECT_TRUE(std::isnan(out[2]));
}

TEST(WavReader, ShortAndUnusableDataAreNoError) {
  WavFields f;
  // Announces 100 samples, holds 3: the three are read.
  f.data_len_override = 200;
  // 200 announced bytes are 100 16-bit samples; only six bytes follow.
  auto out = decode_ok(wav_bytes(f, test::le16_samples({1, 2, 3})), 44100);
  EXPECT_EQ(out.size(), 3u);
  // A huge announced length in a tiny file: read what is there, reserve nothing absurd.
  f.data_len_override = 0xFFFFFFFE;
  out = decode_ok(wav_bytes(f, test::le16_samples({1, 2})), 44100);
  EXPECT_EQ(out.size(), 2u);
  // Empty data chunk.
  out = decode_ok(wav_bytes(WavFields{}, {}), 44100);
  EXPECT_TRUE(out.empty());
  // 16 bits in 3-byte containers: nothing decodes.
  WavFields odd;
  odd.block_align = 3;
  odd.byte_rate = 3 * 44100;
  out = decode_ok(wav_bytes(odd, {1, 2, 3, 4, 5, 6}), 44100);
  EXPECT_TRUE(out.empty());
  // A stereo file cut inside a frame: the last frame is divided by the full channel count.
  WavFields st;
  st.channels = 2;
  // Eight announced bytes make two stereo frames, but only six are present. The second frame has
  // just 16384 (0.5), which is halved to 0.25.
  st.data_len_override = 8;
  out = decode_ok(wav_bytes(st, test::le16_samples({0, 0, 16384})), 44100);
  ASSERT_EQ(out.size(), 2u);
  EXPECT_EQ(out[1], 0.25f);
}

TEST(WavReader, LinearResampling) {
  // 22050 read at 44100: r = 0.5, L = 2n, odd outputs halfway, the last one held.
  WavFields f;
  f.rate = 22050;
  // Worked: 3 inputs at ratio 2 give 6 outputs. Outputs 1 and 3 are midpoints (0.25 between 0 and
  // 0.5; 0 between 0.5 and -0.5), and the final output repeats -0.5.
  auto out = decode_ok(wav_bytes(f, test::le16_samples({0, 16384, -16384})), 44100);
  ASSERT_EQ(out.size(), 6u);
  EXPECT_EQ(out, (std::vector<float>{0.0f, 0.25f, 0.5f, 0.0f, -0.5f, -0.5f}));

  // Less than 1 Hz apart: no resampling.
  f.rate = 44100;
  // A 0.5 Hz difference is treated as the same rate.
  out = decode_ok(wav_bytes(f, test::le16_samples({1, 2, 3})), 44100.5f);
  EXPECT_EQ(out.size(), 3u);

  // 48000 read at 44100: trunc(n / r) with r as a 32-bit quotient.
  f.rate = 48000;
  // 9600 zero bytes are 4800 16-bit samples; 4800 / (48000 / 44100) gives about 4410 outputs.
  out = decode_ok(wav_bytes(f, std::vector<uint8_t>(2 * 4800)), 44100);
  const float r = 48000.0f / 44100.0f;
  EXPECT_EQ(out.size(), static_cast<size_t>(4800.0f / r));
}

TEST(WavReader, LongFilesStillInterpolate) {
  // Past 2^24 output samples a 32-bit position can no longer land between two inputs.
  const size_t n = (size_t{1} << 23) + 8;
  std::vector<int16_t> s(n);
  // Alternating 0 and 1000 makes any lost interpolation show as 0 or 1000 instead of 500.
  for (size_t i = 0; i < n; ++i) s[i] = (i & 1) ? 1000 : 0;
  WavFields f;
  f.rate = 22050;
  auto out = decode_ok(wav_bytes(f, test::le16_samples(s)), 44100);
  ASSERT_EQ(out.size(), 2 * n);
  // Input 2^23 is even (0) and the next is odd (1000), so the midpoint is 500, scaled by 32768.
  const size_t i = (size_t{1} << 24) + 1;  // halfway between inputs 2^23 and 2^23 + 1
  EXPECT_FLOAT_EQ(out[i], 500.0f / 32768.0f);
}

TEST(WavReader, RefusesAudioPastTheBudget) {
  // 1000 samples stored at 1 Hz are 48 million at 48 kHz; a file's own length counts too.
  WavFields f;
  f.rate = 1;
  f.bits = 8;
  // 2^20 samples, 1048576.
  const uint64_t budget = uint64_t{1} << 20;
  // First case: 1000 samples at 1 Hz become 48,000,000 at 48 kHz. Second case: budget + 1 samples
  // already at 48 kHz exceed it by their own length.
  for (const auto& [rate, samples] : {std::pair{1u, size_t{1000}}, std::pair{48000u, size_t{budget + 1}}}) {
    f.rate = rate;
    auto r = decode_wav_mono(wav_bytes(f, std::vector<uint8_t>(samples, 128)), 48000, budget);
    ASSERT_FALSE(r.ok()) << rate;
    EXPECT_EQ(r.error(), too_much_audio_text(budget, 48000));
  }
  EXPECT_EQ(too_much_audio_text(DECODE_BUDGET_SAMPLES, 48000), "Too much audio to load: more than 93 minutes at 48000 Hz in all");
  // Within the budget it is read; a header promising more than the file holds costs nothing.
  f.rate = 1;
  // 10 samples at 1 Hz give 480000 at 48 kHz, under the 1048576 budget.
  EXPECT_EQ(decode_wav_mono(wav_bytes(f, std::vector<uint8_t>(10, 128)), 48000, budget)->size(), 480000u);
  f.rate = 48000;
  // The header announces about 4 GB, but only the 1000 bytes present are counted, so nothing is
  // refused.
  f.data_len_override = 0xFFFFFFF0;
  EXPECT_EQ(decode_wav_mono(wav_bytes(f, std::vector<uint8_t>(1000, 128)), 48000, budget)->size(), 1000u);
}

TEST(WavReader, FileErrorsAndSkippedChunks) {
  // A per-process directory name keeps concurrent test runs apart.
  const auto dir = std::filesystem::temp_directory_path() / ("wavread-" + std::to_string(::getpid()));
  std::filesystem::create_directories(dir);
  auto r = load_wav_mono(dir / "missing.wav", 44100);
  ASSERT_FALSE(r.ok());
  // The error texts are the system's messages for the failed open.
  EXPECT_EQ(r.error(), "No such file or directory");
  r = load_wav_mono(dir, 44100);
  ASSERT_FALSE(r.ok());
  EXPECT_EQ(r.error(), "Is a directory");

  // A LIST chunk of odd length (padded) before fmt and data is skipped.
  std::vector<uint8_t> bytes = wav_bytes(WavFields{}, test::le16_samples({8192, -8192}));
  // Odd length 3, followed by one pad byte to reach an even boundary.
  std::vector<uint8_t> list = {'L', 'I', 'S', 'T', 3, 0, 0, 0, 'a', 'b', 'c', 0};
  // Offset 12 is just after the RIFF size and WAVE tag, so the LIST chunk comes before fmt.
  bytes.insert(bytes.begin() + 12, list.begin(), list.end());
  // The RIFF size at byte 4 grows by the 12 inserted bytes; only its low byte changes, which is
  // enough for a file this small.
  bytes[4] = static_cast<uint8_t>(bytes[4] + list.size());
  {
    std::ofstream(dir / "list.wav", std::ios::binary).write(reinterpret_cast<const char*>(bytes.data()),
                                                            static_cast<std::streamsize>(bytes.size()));
  }
  r = load_wav_mono(dir / "list.wav", 44100);
  ASSERT_TRUE(r.ok()) << r.error();
  // 8192 / 32768 = 0.25.
  EXPECT_EQ(*r, (std::vector<float>{0.25f, -0.25f}));
  std::filesystem::remove_all(dir);
}

}  // namespace
}  // namespace quivertane
