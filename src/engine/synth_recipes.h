#pragma once
// The instruments' raw samples for one frame, called by the voice frame loop.
#include <array>
#include <cmath>
#include <cstddef>
#include <cstdint>

#include "engine/voice.h"
#include "model/drum_pads.h"
#include "model/numeric.h"

namespace quivertane {

// e(k) = exp(-k x t): a decay at rate k per second.
inline float decay(float k, float t) { return std::exp(-k * t); }
// A sine at hz Hz: sin(2 pi x hz x t), with 2 pi x hz as one constant.
inline float sine_at(float hz, float t) { return std::sin(TWO_PI_F * hz * t); }

// The sixteen-lane phasors of one render's chunks, carried from each chunk to the next, so that
// a chunk need not make them anew from the bank's double-precision phasors (see bank_sum16 in
// additive_chunks.cpp). One per render, on its stack: left unset but for `chunks`.
struct PhasorCarry {
  PhasorCarry() {}
  int chunks = 0;  // chunks since the phasors were made from the bank (0: nothing carried)
  // The constants each sine's recurrence takes, made with the phasors.
  alignas(64) float minus_w[MAX_PARTIAL_SINES], twice_re[MAX_PARTIAL_SINES], norm[MAX_PARTIAL_SINES];
  // Each sine's phasor over the next chunk's first sixteen frames, and over the sixteen before,
  // the imaginary parts at half their size.
  alignas(64) std::array<float, 16> re[MAX_PARTIAL_SINES], im[MAX_PARTIAL_SINES];
  alignas(64) std::array<float, 16> re_before[MAX_PARTIAL_SINES], im_before[MAX_PARTIAL_SINES];
};

// Fills `voice.plan` with the constants of its melodic instrument and pitch.
void prepare_melodic_plan(Voice& voice);
// The raw sample of a melodic instrument (any but the kits) at elapsed time t.
float melodic_sample(Voice& voice, float t, float dt);
// The raw samples of n consecutive frames at times t[0..n) (t holds VOICE_CHUNK frames' times
// and out room for as many), on the 8-lane path; false, with nothing done, where it is not
// available. For a voice with sines, offsets[j] is t[j] less the frame's exact time (its frame
// count times dt), over VOICE_CHUNK frames; `carry` is the render's, for the chunks that follow.
bool melodic_chunk(Voice& voice, const float* t, const float* offsets, size_t n, float dt, float* out,
                   PhasorCarry& carry);
// Chooses how the vector paths correct each of the plan's sines (its `bank_order`,
// `first_order` and `second_order`) and how many chunks their phasors may be carried at time
// step dt (`carried_chunks`): made with the bank, as only the vector paths use them.
void plan_corrections(VoicePlan& plan, float dt);
// Whether new phasor banks take their steps from the table every voice of a pitch shares (true,
// the default) or build their own, as they do when it is full; for tests, never while a render
// runs.
void share_phasor_steps(bool share);
// Sets up the voice's phasor bank at its current frame and time step.
void build_phasor_bank(Voice& voice, float dt);
// The low-pass coefficient of a cutoff that does not move, kept in the voice's plan.
float plan_fixed_coefficient(Voice& voice, float fc, float dt);

// One frame of a drum pad: alive false once the pad's duration is reached.
struct DrumFrame {
  bool alive;
  float sample;
};
// Length in seconds of a pad on one of the five kits (0 for another instrument).
float drum_pad_duration(InstrumentId kit, int pad);
// One frame of a standard pad, acoustic or electronic; draws one noise value.
DrumFrame drum_sample(bool electronic, uint8_t key, float t, float dt, uint32_t& noise_state,
                      std::array<float, 3>& percussion);
// The raw frame of a kit voice.
DrumFrame kit_sample(Voice& voice, float t, float dt);
// The raw samples of n consecutive frames of a kit voice on the 8-lane path (t as for
// melodic_chunk); returns how many frames sound before the pad ends. `done` false, with
// nothing done, for a pad without an 8-lane form.
size_t kit_chunk(Voice& voice, const float* t, size_t n, float dt, float* out, bool& done);

// One xorshift step on a bare state, a value in [-1, 1). Inline: the drums draw one a frame.
inline float next_noise_state(uint32_t& state) {
  uint32_t x = state;
  if (x == 0) x = 0x12345678u;
  x ^= x << 13;
  x ^= x >> 17;
  x ^= x << 5;
  state = x;
  return static_cast<float>(x) * 4.656612873077393e-10f - 1.0f;  // x * 2^-31 - 1
}

}  // namespace quivertane
