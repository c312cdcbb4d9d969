#include <gtest/gtest.h>

#include <cmath>
#include <random>

#include "engine/vector_math.h"
#include "model/numeric.h"

namespace quivertane {
namespace {

// Evaluates `f` on the scalar formulas and on the processor's path.
template <class F>
auto both_paths(F f) {
  force_scalar_math(true);
  const auto exact = f();
  force_scalar_math(false);
  return std::pair{exact, f()};
}

// Partials up to 16 kHz over a voice's whole 12 seconds, where the arguments reach 1.2e6
// radians: the batched sum stays within float rounding of the term-by-term formula.
TEST(VoiceMath, BatchedSineSumsMatchTheFormulasAtLargeArguments) {
  std::mt19937 rng(7);
  std::uniform_real_distribution<float> hz(20.0f, 16000.0f), amp(-1.0f, 1.0f), rate(0.0f, 30.0f), when(0.0f, 12.0f);
  for (int round = 0; round < 2000; ++round) {
    alignas(32) float omega[48] = {}, a[48] = {}, r[48] = {};
    const int n = 1 + round % 48;
    for (int j = 0; j < n; ++j) omega[j] = TWO_PI_F * hz(rng), a[j] = amp(rng), r[j] = rate(rng);
    const float t = round < 20 ? 0.0f : when(rng);
    const bool decaying = round % 2 == 0;
    const auto [exact, fast] = both_paths([&] { return sine_sum(omega, a, decaying ? r : nullptr, n, t); });
    EXPECT_NEAR(fast, exact, 2e-6f * n) << "n " << n << " t " << t;
  }
}

TEST(VoiceMath, ReleaseEndsAtTheSameFrameOnBothPaths) {
  const float dt = 1.0f / 48000.0f;
  for (float rate : {2.5f, 14.0f, 40.0f}) {
    const float end = std::log(1000.0f) / rate;  // the factor crosses 0.001 here
    for (int shift = -70; shift <= 70; shift += 7) {
      float t[64], x[64];
      for (int j = 0; j < 64; ++j) t[j] = end + (j + shift - 32) * dt;
      const auto [exact, fast] = both_paths([&] {
        for (float& v : x) v = 0.5f;
        const int kept = apply_release(t, 0.0f, rate, 0.001f, x, 64);
        return std::pair{kept, x[0]};
      });
      EXPECT_EQ(fast.first, exact.first) << rate << " " << shift;
      EXPECT_NEAR(fast.second, exact.second, 1e-9f);
    }
  }
}

}  // namespace
}  // namespace quivertane
