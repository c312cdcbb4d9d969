/*
 * Picks the processor's best vector path once, during static initialisation, and keeps two relaxed
 * flags that tests set to narrow it. The queries combine that fixed choice with the flags, so a
 * limit can only lower the path, never raise it above what the processor offers.
 */
#include "platform/math_path.h"

#include <atomic>

namespace quivertane {
namespace {

MathPath processor_path() {
#if defined(__x86_64__)
  __builtin_cpu_init();  // this runs during static initialisation, possibly before libgcc's own
  if (!__builtin_cpu_supports("avx2") || !__builtin_cpu_supports("fma")) return MathPath::Scalar;
  return __builtin_cpu_supports("avx512f") ? MathPath::Lanes16 : MathPath::Lanes8;
#else
  return MathPath::Scalar;
#endif
}

const MathPath BEST_PATH = processor_path();
std::atomic<bool> forced_scalar{false};
std::atomic<bool> limited_to_8{false};

}  // namespace

MathPath best_math_path() { return BEST_PATH; }

bool vector_math_active() { return BEST_PATH != MathPath::Scalar && !forced_scalar.load(std::memory_order_relaxed); }

bool wide_vector_math_active() {
  return BEST_PATH == MathPath::Lanes16 && !forced_scalar.load(std::memory_order_relaxed) &&
         !limited_to_8.load(std::memory_order_relaxed);
}

// Lanes16 clears both flags and restores the processor's best. On an AVX2-only machine, limiting
// to Lanes8 changes nothing.
void limit_math_path(MathPath most) {
  forced_scalar.store(most == MathPath::Scalar, std::memory_order_relaxed);
  limited_to_8.store(most == MathPath::Lanes8, std::memory_order_relaxed);
}

void force_scalar_math(bool scalar) { limit_math_path(scalar ? MathPath::Scalar : MathPath::Lanes16); }

}  // namespace quivertane
