#include "engine/voice.h"

#include <algorithm>
#include <cmath>

#include "engine/synth_recipes.h"

#if defined(__SSE2__)
#include <xmmintrin.h>
#endif

namespace quivertane {

const std::array<EnvelopeShape, INSTRUMENT_COUNT> ENVELOPES = {{
    {0.30f, 0.004f},   // 0 Grand Piano
    {0.35f, 0.003f},   // 1 Electric Piano
    {0.28f, 0.008f},   // 2 Drawbar Organ
    {0.28f, 0.006f},   // 3 Synth Lead
    {0.40f, 0.004f},   // 4 Synth Bass
    {0.30f, 0.002f},   // 5 Pluck
    {0.25f, 0.35f},    // 6 Strings Pad
    {0.30f, 0.002f},   // 7 Bell
    {0.30f, 0.002f},   // 8 Clavinet
    {0.30f, 0.001f},   // 9 Harpsichord
    {0.26f, 0.03f},    // 10 Church Organ
    {0.22f, 0.005f},   // 11 Square Lead
    {0.28f, 0.01f},    // 12 Super Saw
    {0.50f, 0.006f},   // 13 Sub Bass
    {0.40f, 0.003f},   // 14 Acid Bass
    {0.32f, 0.002f},   // 15 Nylon Guitar
    {0.34f, 0.002f},   // 16 Harp
    {0.25f, 0.6f},     // 17 Warm Pad
    {0.20f, 0.25f},    // 18 Choir Ahh
    {0.40f, 0.001f},   // 19 Marimba
    {0.30f, 0.001f},   // 20 Music Box
    {0.35f, 0.002f},   // 21 Vibraphone
    {0.30f, 0.06f},    // 22 Brass Section
    {0.30f, 0.08f},    // 23 Flute
    {0.6f, 0.0005f},   // 24 Drum Kit
    {0.6f, 0.0005f},   // 25 808 Kit
    {0.55f, 0.002f},   // 26 808 Bass
    {0.45f, 0.004f},   // 27 Fingered Bass
    {0.30f, 0.003f},   // 28 Electric Guitar
    {0.32f, 0.002f},   // 29 Synth Pluck
    {0.6f, 0.0005f},   // 30 Trap Kit
    {0.6f, 0.0005f},   // 31 Reggaeton Kit
    {0.6f, 0.0005f},   // 32 Latin Percussion
}};

const std::array<float, INSTRUMENT_COUNT> RELEASE_RATES = {
    14.0f, 10.0f, 40.0f, 14.0f, 30.0f, 12.0f, 3.5f, 6.0f, 25.0f, 40.0f, 18.0f,
    14.0f, 10.0f, 25.0f, 28.0f, 16.0f, 8.0f,  2.5f, 3.0f, 12.0f, 8.0f,  5.0f,
    12.0f, 10.0f, 0.0f,  0.0f,  18.0f, 22.0f, 14.0f, 20.0f, 0.0f, 0.0f, 0.0f,
};

namespace {

// Decaying voices reach the subnormal range (exponentials of large arguments, filter states
// settling on zero), where x86 arithmetic slows down a hundredfold. Flushing them to zero for
// the length of a render keeps the cost of a tail equal to that of the attack, offline and live
// alike, and restores the caller's mode afterwards.
class FlushDenormals {
 public:
#if defined(__SSE2__)
  FlushDenormals() : saved_(_mm_getcsr()) { _mm_setcsr(saved_ | 0x8040u); }  // FTZ | DAZ
  ~FlushDenormals() { _mm_setcsr(saved_); }

 private:
  unsigned saved_;
#endif
};

// The frame loop. `add` receives (frame index, value) for every sounding frame.
template <class Add>
bool run_frames(Voice& v, size_t frames, float dt, Add add) {
  if (v.instrument >= INSTRUMENT_COUNT) return false;
  const bool kit = is_drum_kit(v.instrument);
  if (!kit && (!v.plan.ready || v.plan.instrument != v.instrument || v.plan.frequency != v.frequency))
    prepare_melodic_plan(v);
  const EnvelopeShape shape = ENVELOPES[v.instrument];
  const float rate = RELEASE_RATES[v.instrument];
  for (size_t i = 0; i < frames; ++i) {
    if (v.start_delay > 0) {
      --v.start_delay;
      continue;
    }
    if (v.frames_to_release != HELD_UNTIL_RELEASED) {
      if (v.frames_to_release > 0)
        --v.frames_to_release;
      else if (!v.release_time)
        v.release_time = v.elapsed;
    }
    const float t = v.elapsed;
    v.elapsed = t + dt;
    if (t > VOICE_TIME_LIMIT) return false;
    float s;
    if (kit) {
      const DrumFrame f = kit_sample(v, t, dt);
      if (!f.alive) return false;
      s = f.sample;
    } else {
      s = melodic_sample(v, t, dt);
    }
    float e = std::fminf(t / shape.attack, 1.0f) * v.gain * shape.amplitude;
    if (v.release_time && rate != 0.0f) {  // a rate of 0 gives exp(0) = 1: nothing to do
      const float r = std::exp(-(t - *v.release_time) * rate);
      if (r < RELEASE_FLOOR) return false;
      e = e * r;
    }
    add(i, s * e);
  }
  return true;
}

}  // namespace

float key_frequency(uint8_t key) {
  const float exponent = (static_cast<float>(key) - 69.0f) / 12.0f;
  return 440.0f * std::exp2(exponent);
}

uint32_t key_noise_seed(uint8_t key) {
  return ((static_cast<uint32_t>(key) + 1u) * 0x85EBCA6Bu) ^ 0x9E3779B9u;
}

Voice make_voice(InstrumentId instrument, uint8_t key, float gain, uint64_t track,
                 uint64_t start_delay, uint64_t frames_to_release, bool live) {
  Voice v;
  v.track = track;
  v.start_delay = start_delay;
  v.frames_to_release = frames_to_release;
  v.frequency = key_frequency(key);
  v.gain = gain;
  v.noise_state = key_noise_seed(key);
  v.live = live;
  v.instrument = instrument;
  v.key = key;
  if (!is_drum_kit(instrument) && instrument < INSTRUMENT_COUNT) prepare_melodic_plan(v);
  return v;
}

void release_voice(Voice& voice) {
  if (!voice.release_time) voice.release_time = voice.elapsed;
}

bool render_voice(const VoiceContext& context, Voice& voice) {
  const size_t tracks = std::min(context.left.size(), context.right.size());
  if (voice.track >= tracks) return false;
  if (context.frames == 0) return true;
  float* left = context.left[voice.track].data();
  float* right = context.right[voice.track].data();
  FlushDenormals flush;
  return run_frames(voice, context.frames, context.dt, [&](size_t i, float x) {
    left[i] += x;
    right[i] += x;
  });
}

bool render_voice_mono(Voice& voice, float* out, size_t frames, float dt) {
  FlushDenormals flush;
  return run_frames(voice, frames, dt, [&](size_t i, float x) { out[i] += x; });
}

float next_noise_state(uint32_t& state) {
  uint32_t x = state;
  if (x == 0) x = 0x12345678u;
  x ^= x << 13;
  x ^= x >> 17;
  x ^= x << 5;
  state = x;
  return static_cast<float>(x) * 4.656612873077393e-10f - 1.0f;  // x * 2^-31 - 1
}

float next_noise(Voice& voice) { return next_noise_state(voice.noise_state); }

}  // namespace quivertane
