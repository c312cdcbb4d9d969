/*
 * Renders each reference song through `render_mixdown` and checks it against a stored golden text
 * file. The file holds the frame count, a 64-bit hash of the interleaved float bits, and RMS and
 * peak values per 512-frame block for each side. A matching hash passes at once. Otherwise every
 * block statistic must lie within tolerance, and the first five misses are reported. When
 * `test::update_golden()` is set, the test writes new files instead of comparing.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <span>
#include <sstream>
#include <string>
#include <vector>

#include "engine/mixdown.h"
#include "model/demo_project.h"
#include "support/effects_demo.h"
#include "support/golden.h"
#include "support/signal_measure.h"

// Reference renders of the demo song. A changed hash alone may be a different libm rounding a
// sine; the per-block loudness and peaks then still agree within a small tolerance. Anything
// past that tolerance is a change of behaviour. After an intended change, regenerate with
//   QUIVERTANE_UPDATE_GOLDEN=1 build-test/tests/quivertane-tests --gtest_filter='GoldenMixdown.*'
// and commit the files in tests/golden/.

namespace quivertane {
namespace {

// 512 frames per statistics block; the last block may be shorter.
constexpr size_t BLOCK = 512;

struct BlockStats {
  double rms_left, rms_right, peak_left, peak_right;
};

// Hashes each float's four bytes, lowest byte first, with an XOR and then a multiply per byte. The
// hash therefore follows the exact bit pattern, and 0.0 and -0.0 give different results.
uint64_t fnv1a(const std::vector<float>& samples) {
  uint64_t h = 14695981039346656037ull;
  for (float s : samples) {
    uint32_t bits;
    std::memcpy(&bits, &s, sizeof bits);
    for (int b = 0; b < 4; ++b) {
      h ^= (bits >> (8 * b)) & 0xffu;
      h *= 1099511628211ull;
    }
  }
  return h;
}

std::vector<BlockStats> block_stats(const std::vector<float>& lr) {
  std::vector<BlockStats> out;
  const size_t frames = lr.size() / 2;
  for (size_t p = 0; p < frames; p += BLOCK) {
    // The final block covers only the frames that remain; left samples sit at even indices and
    // right samples at odd ones.
    const auto block = std::span(lr).subspan(2 * p, 2 * std::min(BLOCK, frames - p));
    out.push_back({test::rms(block, 0, 2), test::rms(block, 1, 2), test::peak(block, 0, 2), test::peak(block, 1, 2)});
  }
  return out;
}

// The directory comes from the `QUIVERTANE_TEST_DATA` macro set at build time.
std::string golden_path(const std::string& name) { return std::string(QUIVERTANE_TEST_DATA) + "/golden/" + name + ".txt"; }

void write_golden(const std::string& name, size_t frames, uint64_t hash, const std::vector<BlockStats>& stats) {
  std::ofstream f(golden_path(name));
  f << "# " << name << ": interleaved stereo mixdown; regenerate with QUIVERTANE_UPDATE_GOLDEN=1 (see mixdown_golden_test.cpp)\n";
  f << "frames " << frames << "\n";
  // Sixteen hex digits plus the terminator; the hash is compared as this text, not as a number.
  char hex[17];
  std::snprintf(hex, sizeof hex, "%016llx", static_cast<unsigned long long>(hash));
  f << "fnv1a64 " << hex << "\n";
  // Nine significant digits keep the stored statistics far finer than the comparison tolerance.
  f.precision(9);
  for (const BlockStats& s : stats) f << s.rms_left << ' ' << s.rms_right << ' ' << s.peak_left << ' ' << s.peak_right << '\n';
}

struct Golden {
  size_t frames = 0;
  std::string hash;
  std::vector<BlockStats> stats;
};

// Skips blank lines and lines starting with #. Any line other than the frames and hash lines is
// read as one block. Returns false only when the file cannot be opened.
bool read_golden(const std::string& name, Golden& g) {
  std::ifstream f(golden_path(name));
  if (!f) return false;
  std::string line, word;
  while (std::getline(f, line)) {
    if (line.empty() || line[0] == '#') continue;
    std::istringstream in(line);
    // `rfind` with position 0 only matches at the start, which makes it a prefix test.
    if (line.rfind("frames ", 0) == 0) {
      in >> word >> g.frames;
    } else if (line.rfind("fnv1a64 ", 0) == 0) {
      in >> word >> g.hash;
    } else {
      BlockStats s;
      in >> s.rms_left >> s.rms_right >> s.peak_left >> s.peak_right;
      g.stats.push_back(s);
    }
  }
  return true;
}

TEST(GoldenMixdown, DemoSongMatchesItsReference) {
  struct Case {
    const char* name;
    Project project;
  };
  const Case cases[] = {{"demo_mixdown_44100", demo_project(44100.0f)},
                        {"demo_effects_mixdown_44100", test::demo_with_all_effects()}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const Result<std::vector<float>> out = render_mixdown(c.project);
    ASSERT_TRUE(out.ok()) << out.error();
    const size_t frames = out->size() / 2;
    const uint64_t hash = fnv1a(*out);
    const std::vector<BlockStats> stats = block_stats(*out);
    // In update mode the file is rewritten and no comparison is made.
    if (test::update_golden()) {
      write_golden(c.name, frames, hash, stats);
      continue;
    }
    Golden g;
    ASSERT_TRUE(read_golden(c.name, g)) << "missing " << golden_path(c.name);
    // A different length is always a failure; rounding cannot change the frame count.
    ASSERT_EQ(frames, g.frames);
    char hex[17];
    std::snprintf(hex, sizeof hex, "%016llx", static_cast<unsigned long long>(hash));
    if (g.hash == hex) continue;  // bit-identical
    // Not bit-identical: tell a rounding difference apart from a change of behaviour.
    ASSERT_EQ(stats.size(), g.stats.size());
    size_t off = 0;
    for (size_t b = 0; b < stats.size(); ++b) {
      const BlockStats &s = stats[b], &r = g.stats[b];
      const double got[4] = {s.rms_left, s.rms_right, s.peak_left, s.peak_right};
      const double want[4] = {r.rms_left, r.rms_right, r.peak_left, r.peak_right};
      for (int k = 0; k < 4; ++k) {
        // The tolerance is 1e-4 absolute plus 0.1% of the reference. For example, a reference of
        // 0.5 allows a difference of up to 0.0006.
        if (std::fabs(got[k] - want[k]) > 1e-4 + 1e-3 * std::fabs(want[k])) {
          // `off` counts every miss, but only the first five are reported.
          if (off++ < 5) ADD_FAILURE() << "block " << b << " stat " << k << ": " << got[k] << " vs " << want[k];
        }
      }
    }
    EXPECT_EQ(off, 0u) << "the mixdown changed beyond rounding; if intended, regenerate with "
                          "QUIVERTANE_UPDATE_GOLDEN=1 build-test/tests/quivertane-tests --gtest_filter='GoldenMixdown.*'";
    // Reached only when the hash differs but every statistic is within tolerance.
    if (off == 0)
      std::printf("note: %s differs from its hash (%s vs %s) only within rounding tolerance\n", c.name, hex,
                  g.hash.c_str());
  }
}

}  // namespace
}  // namespace quivertane
