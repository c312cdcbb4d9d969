#pragma once
// Which vector instructions the arithmetic of the voices and the effects may use: the one switch
// both take, chosen once from the processor, and narrowed by tests.
// Implements: the processor's best path (AVX2 with FMA for eight lanes, AVX-512 for sixteen),
// a limit to a slower path for tests and for regenerating reference renders.
// Does not: choose per call site; the paths it names give the same results within their stated
// tolerances, and the effects' paths the same bits.
namespace quivertane {

// The ways the voices and effects can be computed, slowest first: the scalar formulas, eight
// lanes (AVX2 and FMA), and sixteen lanes (AVX-512) for the voices' sums, where the processor
// has them.
enum class MathPath { Scalar, Lanes8, Lanes16 };
// The fastest path this processor runs (chosen once).
MathPath best_math_path();
// Whether the eight-lane paths run (voices and effects).
bool vector_math_active();
// Whether the voices' sums run sixteen lanes at a time.
bool wide_vector_math_active();
// Uses no path faster than `most` (the processor's best still limits it); for tests and for
// regenerating reference renders, never while a render runs.
void limit_math_path(MathPath most);
// limit_math_path(Scalar) (true) or back to the processor's best (false).
void force_scalar_math(bool scalar);

}  // namespace quivertane
