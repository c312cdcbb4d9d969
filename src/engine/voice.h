#pragma once
// One sounding note: its record, how it is made, and the frame loop every instrument shares
// (start delay, automatic release, the 12-second limit, attack and release envelopes).
#include <array>
#include <cstddef>
#include <cstdint>
#include <limits>
#include <optional>
#include <span>
#include <vector>

#include "model/instruments.h"

namespace quivertane {

// `frames_to_release` of a voice held until something outside releases it.
inline constexpr uint64_t HELD_UNTIL_RELEASED = std::numeric_limits<uint64_t>::max();
// No voice sounds longer than this, held or not (seconds).
inline constexpr float VOICE_TIME_LIMIT = 12.0f;
// A released voice ends once its release factor falls below this.
inline constexpr float RELEASE_FLOOR = 0.001f;
// Most sines one frame of an additive voice evaluates (24 harmonics, each a detuned pair).
inline constexpr int MAX_PARTIAL_SINES = 48;
// Most partials (decaying amplitude groups) of an additive voice.
inline constexpr int MAX_PARTIALS = 24;

// Amplitude and attack (seconds) of an instrument's envelope.
struct EnvelopeShape {
  float amplitude;
  float attack;
};
// Envelope of each instrument, by id.
extern const std::array<EnvelopeShape, INSTRUMENT_COUNT> ENVELOPES;
// Release rate (1/s) of each instrument, by id; 0 for the drum kits (release does nothing).
extern const std::array<float, INSTRUMENT_COUNT> RELEASE_RATES;

// Frames a voice renders per pass: the recipe fills a chunk, then the envelope and the release
// are applied to the whole chunk.
inline constexpr size_t VOICE_CHUNK = 64;

// The constants of a phasor bank (below): each sine's rate and its steps at one time step, which
// depend only on the voice's instrument, pitch and time step, so voices of one pitch share them.
// Entries are in the order the plan's `bank_order` gives (by how they are corrected, see
// VoicePlan), entry k built from the plan's sine bank_order[k]. Every array has the same length,
// a multiple of 16, zero past the sines. A view: the arrays are kept elsewhere.
using PhasorLanes = std::array<float, 16>;  // step^0 .. step^15
template <class F, class D, class L>
struct PhasorStepArrays {
  F* w = nullptr;                                   // radians per second
  D *step_re = nullptr, *step_im = nullptr;         // one frame
  D *chunk_re = nullptr, *chunk_im = nullptr;       // VOICE_CHUNK frames
  L *lane_re = nullptr, *lane_im = nullptr;
  F *step8_re = nullptr, *step8_im = nullptr;       // eight frames
  F *step16_re = nullptr, *step16_im = nullptr;     // sixteen frames
};
using PhasorSteps = PhasorStepArrays<const float, const double, const PhasorLanes>;
using PhasorStepsOut = PhasorStepArrays<float, double, PhasorLanes>;

// A voice's own steps, for a pitch the shared table has no room for. Left unset when a voice is
// made (most never fill them, and they are most of a voice's bytes): the voice that builds them
// sets its sines' entries and the padding after them.
struct PhasorStepTables {
  PhasorStepTables() {}
  std::array<float, MAX_PARTIAL_SINES> w;
  std::array<double, MAX_PARTIAL_SINES> step_re, step_im, chunk_re, chunk_im;
  std::array<PhasorLanes, MAX_PARTIAL_SINES> lane_re, lane_im;
  std::array<float, MAX_PARTIAL_SINES> step8_re, step8_im, step16_re, step16_im;
  template <class S>
  S view() {
    return {w.data(), step_re.data(), step_im.data(), chunk_re.data(), chunk_im.data(), lane_re.data(),
            lane_im.data(), step8_re.data(), step8_im.data(), step16_re.data(), step16_im.data()};
  }
  PhasorSteps view() const { return const_cast<PhasorStepTables*>(this)->view<PhasorSteps>(); }
};

// The sines of an additive voice as rotating phasors: sine j is Im(z[j]), where z[j] carries
// its amplitude, its decay and its phase at the voice's next frame. Within a chunk the phasors
// turn in floats, eight or sixteen frames to a vector; from chunk to chunk z is carried in
// double, so the float rounding never accumulates over a voice's life. The steps come from a
// table shared by every voice of the same pitch where it has room (`shared`), else from the
// voice's own copy.
struct PhasorBank {
  float dt = 0.0f;  // time step the steps were built for (0: not yet)
  uint64_t clock = 0;  // the voice's frame count that z belongs to
  std::array<double, MAX_PARTIAL_SINES> z_re{}, z_im{};
  PhasorSteps shared;  // arrays never changed once published, and kept for good; none: `own`
  PhasorStepTables own;
  PhasorSteps steps() const { return shared.w ? shared : own.view(); }
  // As new, but for `own`, which is filled only where it is used.
  void reset() {
    dt = 0.0f, clock = 0;
    z_re = {}, z_im = {};
    shared = {};
  }
};

// Constants of a voice that depend only on its instrument and pitch, computed once at its
// first render instead of every frame. Rebuilt if `instrument` or `frequency` change.
struct PlanConstants {
  bool ready = false;
  InstrumentId instrument = 0;  // what the plan was built for
  float frequency = 0.0f;
  int sines = 0;          // sines per frame in `omega`
  int partials = 0;       // amplitude groups in `weight`/`decay`
  bool decays = false;    // whether the sines decay (`rate` is used)
  float output = 1.0f;    // factor after the partial sum
  float fixed_dt = 0.0f;  // time step `fixed_coefficient` was computed for (0: not yet)
  float fixed_coefficient = 0.0f;  // low-pass coefficient of a fixed cutoff at `fixed_dt`
  std::array<float, MAX_PARTIAL_SINES> omega{};   // radians per second of each sine
  std::array<float, MAX_PARTIAL_SINES> amp{};     // weight of each sine in a batched sum
  std::array<float, MAX_PARTIAL_SINES> rate{};    // decay rate (1/s) of each sine in a batched sum
  std::array<float, MAX_PARTIALS> weight{};       // amplitude of each partial
  std::array<float, MAX_PARTIALS> decay{};        // decay rate (1/s) of each partial
  std::array<float, MAX_PARTIALS> divisor{};      // divisor of each partial (formant sums)
  // How the vector paths bring each phasor to the formula's rounded argument: the bank's first
  // `first_order` entries to first order, the next `second_order` to second, the rest exactly;
  // `bank_order[k]` is the sine of `omega` entry k turns. Chosen by `plan_corrections` as the
  // bank is built.
  std::array<uint8_t, MAX_PARTIAL_SINES> bank_order{};
  int first_order = 0;
  int second_order = 0;
  int carried_chunks = 0;  // chunks the sixteen-lane sum may carry its phasors (see bank_sum16)
};
struct VoicePlan : PlanConstants {
  PhasorBank bank;  // the sines of `omega`, `amp` and `rate`
};

// One sounding note. Fill it with `make_voice`; the renderer owns the list of them.
struct Voice {
  std::optional<float> release_time;  // elapsed time at which the release began; unset while held
  uint64_t track = 0;                 // track position whose buffers the voice adds into
  uint64_t start_delay = 0;           // silent frames before the first sounding frame
  uint64_t frames_to_release = 0;     // sounding frames until the release starts by itself
  std::array<float, 3> percussion{};  // drum phase (radians) and two noise-filter states
  float frequency = 0.0f;             // Hz
  float elapsed = 0.0f;               // seconds since the first sounding frame
  // Sounding frames so far. The clock is computed from this count rather than summed frame by
  // frame: a 32-bit running sum rounds every step the same way once it passes a few seconds,
  // which would pull the additive instruments sharp (about 16 cents after 4 s at 44.1 kHz).
  uint64_t clock_frames = 0;
  float gain = 0.0f;                  // the note's level
  std::array<float, 5> phases{};      // oscillator phases in cycles, [0, 1)
  std::array<float, 2> filter{};      // one-pole low-pass states
  uint32_t noise_state = 0;           // noise generator state
  bool live = false;                  // belongs to a key that is held down
  InstrumentId instrument = 0;        // 0..32
  uint8_t key = 0;                    // MIDI key; the kits choose their pad from it
  VoicePlan plan;                     // per-voice constants, see VoicePlan
};

// 440 x 2^((key - 69) / 12) in 32-bit floats.
float key_frequency(uint8_t key);
// ((key + 1) x 0x85EBCA6B) XOR 0x9E3779B9, wrapping: the same key starts the same noise.
uint32_t key_noise_seed(uint8_t key);

// A new voice for `key` on `instrument`; the envelope, phases and filters start at rest.
Voice make_voice(InstrumentId instrument, uint8_t key, float gain, uint64_t track,
                 uint64_t start_delay, uint64_t frames_to_release, bool live);

// Starts the release now (at the voice's elapsed time) unless it has already started.
void release_voice(Voice& voice);

// What one block hands every voice: the frame count, the time step and the per-track buffers.
struct VoiceContext {
  size_t frames = 0;                       // N
  float dt = 0.0f;                         // 1 / sample rate
  std::span<std::vector<float>> left;      // one buffer of at least N samples per track position
  std::span<std::vector<float>> right;     // same count as `left`
};

// Adds one block of the voice into its track's buffers and advances it; false once it has
// ended (or its track position no longer exists), true otherwise (also for N = 0).
bool render_voice(const VoiceContext& context, Voice& voice);

// Adds `frames` frames of the voice into one mono buffer; false once the voice has ended.
bool render_voice_mono(Voice& voice, float* out, size_t frames, float dt);

// Asks the processor for the parts of the voice's phasor bank its next render reads (none for
// a voice without sines): rendered one after another, voices of thousands of bytes each come
// from memory faster when the next one's are on their way while this one renders.
void prefetch_bank(const Voice& voice);

// One step of the voice's xorshift noise generator, a value in [-1, 1).
float next_noise(Voice& voice);

}  // namespace quivertane
