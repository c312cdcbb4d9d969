// Hashes of the voices' and the mixdown's output on each math path, to show a refactor of the
// recipes keeps every sample bit for bit. Renders every held-note case the voice benchmark
// times (each instrument at keys 36, 60 and 84 over its whole life), released notes (each
// instrument at five keys, held 0.05 s and 0.3 s, in blocks of 512 and of 37 frames so that
// chunks are cut short) and every pad of every kit, at 44.1 and 48 kHz; and the demo song's
// mixdown at both rates. Prints one line a path and set (FNV-1a over the samples' bits);
// `--each` also prints every case's hash, to find the one that moved.
//   build-test/tests/render_hashes [--each]
#include <cinttypes>
#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

#include "engine/mixdown.h"
#include "engine/synth_recipes.h"
#include "engine/voice.h"
#include "model/demo_project.h"
#include "platform/math_path.h"

using namespace quivertane;

namespace {

struct Hash {
  uint64_t h = 14695981039346656037ull;
  void add(const float* s, size_t n) {
    for (size_t i = 0; i < n; ++i) {
      uint32_t bits;
      std::memcpy(&bits, &s[i], sizeof bits);
      for (int b = 0; b < 4; ++b) h = (h ^ ((bits >> (8 * b)) & 0xffu)) * 1099511628211ull;
    }
  }
  void add(uint64_t x) { h = (h ^ x) * 1099511628211ull; }
};

bool each = false;

// The whole life of a voice in blocks of `block` frames.
uint64_t voice_hash(const Voice& from, float rate, size_t block) {
  Voice v = from;
  std::vector<float> out(block);
  Hash h;
  for (size_t frames = 0; frames < static_cast<size_t>(13.0f * rate); frames += block) {
    std::fill(out.begin(), out.end(), 0.0f);
    const bool alive = render_voice_mono(v, out.data(), block, 1.0f / rate);
    h.add(out.data(), block);
    if (!alive) break;
  }
  return h.h;
}

void report(const char* path, const char* set, const std::string& name, uint64_t hash, Hash& total) {
  total.add(hash);
  if (each) std::printf("%s %s %s %016" PRIx64 "\n", path, set, name.c_str(), hash);
}

void run_path(const char* path) {
  Hash held, released, pads;
  int cases = 0;
  for (InstrumentId id = 0; id < INSTRUMENT_COUNT; ++id)
    for (uint8_t key : {36, 60, 84}) {
      report(path, "held", std::to_string(id) + "/" + std::to_string(key),
             voice_hash(make_voice(id, key, 0.8f, 0, 0, HELD_UNTIL_RELEASED, false), 48000.0f, 512), held);
      ++cases;
    }
  for (float rate : {44100.0f, 48000.0f})
    for (InstrumentId id = 0; id < INSTRUMENT_COUNT; ++id)
      for (uint8_t key : {24, 48, 69, 96, 120})
        for (float hold : {0.05f, 0.3f})
          for (size_t block : {512, 37}) {
            const auto frames = static_cast<uint64_t>(hold * rate);
            report(path, "released",
                   std::to_string(static_cast<int>(rate)) + "/" + std::to_string(id) + "/" + std::to_string(key) +
                       "/" + std::to_string(hold) + "/" + std::to_string(block),
                   voice_hash(make_voice(id, key, 0.7f, 0, 0, frames, false), rate, block), released);
            ++cases;
          }
  for (float rate : {44100.0f, 48000.0f})
    for (InstrumentId id = 0; id < INSTRUMENT_COUNT; ++id) {
      if (!is_drum_kit(id)) continue;
      for (int pad = 0; pad < PAD_COUNT; ++pad) {
        const auto key = static_cast<uint8_t>(FIRST_PAD_KEY + pad);
        report(path, "pads", std::to_string(static_cast<int>(rate)) + "/" + std::to_string(id) + "/" + std::to_string(pad),
               voice_hash(make_voice(id, key, 0.9f, 0, 0, HELD_UNTIL_RELEASED, false), rate, 100), pads);
        ++cases;
      }
    }
  std::printf("%s held %016" PRIx64 "\n%s released %016" PRIx64 "\n%s pads %016" PRIx64 "\n", path, held.h, path,
              released.h, path, pads.h);
  for (float rate : {44100.0f, 48000.0f}) {
    const Result<std::vector<float>> mix = render_mixdown(demo_project(rate));
    if (!mix.ok()) {
      std::printf("%s mixdown %d failed: %s\n", path, static_cast<int>(rate), mix.error().c_str());
      continue;
    }
    Hash h;
    h.add(mix->data(), mix->size());
    std::printf("%s mixdown %d %016" PRIx64 "\n", path, static_cast<int>(rate), h.h);
    ++cases;
  }
  std::printf("%s cases %d\n", path, cases);
  std::fflush(stdout);
}

}  // namespace

int main(int argc, char** argv) {
  each = argc > 1 && std::strcmp(argv[1], "--each") == 0;
  const MathPath best = best_math_path();
  if (best == MathPath::Lanes16) {
    limit_math_path(MathPath::Lanes16);
    run_path("16-lanes");
  }
  if (best != MathPath::Scalar) {
    limit_math_path(MathPath::Lanes8);
    run_path("8-lanes");
  }
  limit_math_path(MathPath::Scalar);
  run_path("plain");
  return 0;
}
