#pragma once
// The two families of melodic recipes a chunk at a time on the vector paths, which
// melodic_chunk (synth_recipes.h) hands a chunk to; each answers false, with nothing done, for an
// instrument that is not its own or where the vector paths are not built.
#include <cstddef>

#include "engine/synth_recipes.h"

namespace quivertane {

// The sums of sines from the voice's phasor bank: the pianos, plucked strings, mallets, bells,
// organs, the choir, the Sub Bass, the Electric Guitar, the Electric Piano and the Flute.
bool additive_chunk(Voice& voice, const float* t, const float* offsets, size_t n, float dt, float* out,
                    PhasorCarry& carry);
// The band-limited oscillators through swept low-pass filters, and the 808 Bass.
bool oscillator_chunk(Voice& voice, const float* t, const float* offsets, size_t n, float dt, float* out);
// The bank's first sine over the chunk's n frames at the formulas' rounded arguments, into out
// (the Warm Pad's 0.4 sin wt, which joins its oscillators' mix), sixteen or eight frames to a
// vector as the oscillators take them; the bank moves on n frames.
void first_bank_sine(Voice& voice, const float* t, const float* offsets, size_t n, float* out);

}  // namespace quivertane
