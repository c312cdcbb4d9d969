/*
 * Builds one table of pad sounds for each of the five kits while the program compiles, and looks
 * pads up in them. standard_pad gives the acoustic or electronic standard set.
 * trap_or_reggaeton_pad replaces the kick, rim, snares, clap, toms, hats and the Trap Kit's
 * RIDE_2, and passes every other pad to standard_pad with handed_on set. latin_pad reads the
 * LatinPad table, rendering its drums as swept sounds. each_pad fills a table by calling one of
 * these for every index, and pad_sound and drum_pad_duration read the tables.
 */
#include "engine/drum_pad_map.h"

#include <algorithm>
#include <array>

#include "engine/synth_recipes.h"

namespace quivertane {

using namespace instruments;
using namespace pads;

namespace {

// Any pad that is not a tom gets 0 here, and is_tom depends on that, so a new tom needs a non-zero
// base.
constexpr float tom_base(int pad) {
  switch (pad) {
    case TOM_1: return 80.0f;
    case TOM_2: return 100.0f;
    case TOM_3: return 130.0f;
    case TOM_4: return 160.0f;
    case TOM_5: return 190.0f;
    case TOM_6: return 220.0f;
    default: return 0.0f;
  }
}
constexpr bool is_tom(int pad) { return tom_base(pad) > 0.0f; }
constexpr bool is_hat(int pad) { return pad == CLOSED_HAT || pad == PEDAL_HAT || pad == OPEN_HAT; }
// Only the three hats are meant here; every other pad gets the open hat's values (7 and 0.8 s).
constexpr float hat_decay(int pad) { return pad == CLOSED_HAT ? 60.0f : pad == PEDAL_HAT ? 90.0f : 7.0f; }
constexpr float hat_duration(int pad) { return pad == CLOSED_HAT ? 0.15f : pad == PEDAL_HAT ? 0.08f : 0.8f; }

constexpr PadSound swept(float duration, SweptDrum d) {
  PadSound p;
  p.kind = PadSound::Swept, p.duration = duration, p.swept = d;
  return p;
}

// The standard set, acoustic (the Drum Kit) or electronic (the 808 Kit).
constexpr PadSound standard_pad(bool electronic, int pad) {
  PadSound p;
  // Speeds up the tight snare's tone and noise decays, e.g. an acoustic tone rate of 24 × 1.4 =
  // 33.6.
  const float m = pad == TIGHT_SNARE ? 1.4f : 1.0f;  // the tight snare's faster decays
  switch (pad) {
    case KICK:
      if (electronic) return swept(1.4f, {SweptDrum::Electronic, false, 42.0f, 150.0f, 28.0f, 2.6f, 300.0f, 0.1f});
      return swept(0.45f, {SweptDrum::Sine, false, 50.0f, 110.0f, 35.0f, 9.0f, 300.0f, 0.35f});
    case RIM:
      p.kind = PadSound::Short, p.duration = 0.1f;
      p.short_drum = {110.0f, 0.4f, 0.6f, 440.0f, 1800.0f, 0.6f};
      return p;
    case SNARE: case TIGHT_SNARE: {
      const float k = electronic ? 14.0f : 17.0f;
      p.kind = PadSound::Snare, p.duration = pad == SNARE ? 0.35f : 0.22f;
      // A gate_end of 0 turns off the noise gate described for SnareDrum.
      p.snare = {185.0f, 330.0f, 0.6f, 24.0f * m, 0.25f, k * m, 0.0f, 0.75f, 0.55f};
      return p;
    }
    case CLAP:
      p.kind = PadSound::Clap, p.duration = 0.45f, p.clap_tail = electronic ? 18.0f : 26.0f;
      return p;
    case CLOSED_HAT: case PEDAL_HAT: case OPEN_HAT:
      p.kind = PadSound::Metal, p.duration = hat_duration(pad);
      p.metal = {0.7f, electronic ? 0.15f : 0.5f, 0.35f, hat_decay(pad), 1.0f};
      return p;
    case CRASH_1: case CRASH_2: case CRASH_3: case CRASH_4: {
      const float rate = pad == CRASH_1 ? 1.6f : pad == CRASH_2 ? 2.2f : pad == CRASH_3 ? 5.0f : 1.3f;
      p.kind = PadSound::Metal;
      p.duration = pad == CRASH_1 ? 2.5f : pad == CRASH_2 ? 1.8f : pad == CRASH_3 ? 0.9f : 3.0f;
      p.metal = {0.4f, 0.8f, 0.3f, rate, 0.8f};
      return p;
    }
    case RIDE: case RIDE_BELL: case RIDE_2:
      p.kind = PadSound::Ride, p.duration = 1.6f;
      // The bell uses the 780 Hz bell set with a decay of 2.5; RIDE and RIDE_2 share the 520 Hz
      // set with 3.5.
      p.ride = pad == RIDE_BELL ? RideDrum{&RIDE_780, 2.5f} : RideDrum{&RIDE_520, 3.5f};
      return p;
    case SHAKER: case SHAKER_2:
      p.kind = PadSound::Short, p.duration = 0.3f;
      // An hz1 of 0 selects ShortDrum's noise-pad formula, so the shakers are a hiss with decay
      // rate 18 or 30.
      p.short_drum = {pad == SHAKER ? 18.0f : 30.0f, 0.6f, 0.0f, 0.0f, 0.0f, 0.0f};
      return p;
    case COWBELL:
      p.kind = PadSound::Metal, p.duration = 0.5f;
      // The cowbell flag makes the low-pass of its two squares the sound itself.
      p.metal = {1.0f, 0.0f, 0.3f, electronic ? 9.0f : 12.0f, 0.5f, true};
      return p;
    // Every pad not matched above comes here and takes its pitch from tom_base; electronic toms
    // are 20% lower, so TOM_1 is 80 × 0.8 = 64 Hz. Being proportional, the pitch starts at base ×
    // 1.7 and falls back to base at rate 22.
    default: {  // the toms
      const float base = electronic ? tom_base(pad) * 0.8f : tom_base(pad);
      return swept(electronic ? 1.2f : 0.7f,
                   {SweptDrum::Sine, true, base, 0.7f, 22.0f, electronic ? 4.0f : 7.0f, 200.0f, 0.2f});
    }
  }
}

// The Trap Kit (electronic) and the Reggaeton Kit (acoustic): their own kick, rim, snares, clap,
// toms (808 toms, congas) and hats, and the Trap Kit's 808 boom; the other pads are the standard
// ones of their flavour, handed on.
constexpr PadSound trap_or_reggaeton_pad(bool trap, int pad) {
  PadSound p;
  // Here the tight snare is 1.5 times faster. Its durations are divided by m, so the trap tight
  // snare lasts 0.3 / 1.5 = 0.2 s.
  const float m = pad == TIGHT_SNARE ? 1.5f : 1.0f;
  if (pad == KICK) {
    if (trap) return swept(0.7f, {SweptDrum::Trap, false, 48.0f, 120.0f, 45.0f, 5.5f, 400.0f, 0.25f});
    return swept(0.4f, {SweptDrum::Reggaeton, false, 55.0f, 140.0f, 38.0f, 11.0f, 400.0f, 0.3f, 20.0f});
  }
  if (pad == RIM) {
    p.kind = PadSound::Short, p.duration = 0.12f;
    p.short_drum = {trap ? 140.0f : 90.0f, 0.3f, 0.55f, 480.0f, 1250.0f, 0.7f};
  } else if (pad == SNARE || pad == TIGHT_SNARE) {
    p.kind = PadSound::Snare;
    if (trap) {
      p.duration = 0.3f / m;
      // A second tone at 0 Hz with weight 0 leaves the trap snare a single sine.
      p.snare = {220.0f, 0.0f, 0.0f, 28.0f * m, 0.22f, 16.0f * m, 0.0f, 0.85f, 0.45f};
    } else {
      p.duration = 0.25f / m;
      // For the tight snare the noise gate closes at 0.2 / 1.5 ≈ 0.133 s; for the plain snare it
      // closes at 0.2 s.
      p.snare = {250.0f, 480.0f, 0.6f, 30.0f * m, 0.2f, 7.0f * m, 0.2f / m, 0.7f, 0.5f};
    }
  } else if (pad == CLAP) {
    p.kind = PadSound::Clap, p.duration = 0.45f, p.clap_tail = trap ? 18.0f : 34.0f;
  } else if (is_tom(pad)) {
    // The Trap toms match the 808 Kit's toms.
    if (trap) return swept(1.2f, {SweptDrum::Sine, true, tom_base(pad) * 0.8f, 0.7f, 22.0f, 4.0f, 200.0f, 0.2f});
    // The Reggaeton toms are higher and shorter: TOM_1 is 80 × 1.6 = 128 Hz, decaying at rate 14
    // over 0.35 s.
    return swept(0.35f, {SweptDrum::Sine, true, tom_base(pad) * 1.6f, 0.15f, 40.0f, 14.0f, 250.0f, 0.3f});
  } else if (is_hat(pad)) {
    const float r = hat_decay(pad);
    p.kind = PadSound::Metal, p.duration = hat_duration(pad);
    // The test r > 20 separates the closed (60) and pedal (90) hats from the open hat (7). For
    // trap, the closed hat becomes 60 × 1.8 = 108 and the open hat 7 × 1.3 = 9.1.
    p.metal = trap ? MetalDrum{0.55f, 0.35f, 0.4f, r > 20.0f ? r * 1.8f : r * 1.3f, 1.0f}
                   : MetalDrum{0.3f, 0.7f, 0.4f, r, 1.0f};
  } else if (pad == RIDE_2 && trap) {
    // Without noise fields, noise_gain stays 0, which fits TrapSub having no noise.
    return swept(2.0f, {SweptDrum::TrapSub, false, 45.0f, 70.0f, 30.0f, 1.3f});
  } else {
    // The Trap Kit takes the electronic standard set and the Reggaeton Kit the acoustic one.
    // handed_on makes kit_sample render these pads through drum_sample.
    p = standard_pad(trap, pad);
    p.handed_on = true;
  }
  return p;
}

// Clamps 7 / k to [0.1, 1.5] s: k = 40 gives 0.175, k = 9 gives about 0.778, and k = 3.5 gives 2,
// which clamps to 1.5.
constexpr float metal_duration(float k) { return std::min(std::max(7.0f / k, 0.1f), 1.5f); }

// The Latin Percussion's 24 pads in four families.
constexpr std::array<LatinPad, PAD_COUNT> latin_pads() {
  using F = LatinPad;
  std::array<LatinPad, PAD_COUNT> l{};
  l[CONGA_LOW] = {F::Drum, 150, 0, 9, 0.1f, 0.5f};
  l[CONGA_MUTE] = {F::Drum, 150, 0, 30, 0.3f, 0.2f};
  l[CONGA_HIGH] = {F::Drum, 230, 0, 11, 0.1f, 0.45f};
  l[CONGA_SLAP] = {F::Drum, 230, 0, 25, 0.8f, 0.25f};
  l[BONGO_LOW] = {F::Drum, 330, 0, 18, 0.15f, 0.3f};
  l[BONGO_HIGH] = {F::Drum, 450, 0, 20, 0.15f, 0.28f};
  l[TIMBALE_LOW] = {F::Drum, 260, 0, 12, 0.25f, 0.4f};
  l[TIMBALE_HIGH] = {F::Drum, 380, 0, 12, 0.25f, 0.4f};
  // Metal pads store angular frequencies (2π × Hz) in a and b, as the sine sets do.
  l[PAILA] = {F::Metal, TWO_PI_F * 1400.0f, TWO_PI_F * 2240.0f, 40, 0, metal_duration(40)};
  l[LATIN_COWBELL] = {F::Metal, TWO_PI_F * 540.0f, TWO_PI_F * 799.2f, 9, 0, metal_duration(9)};
  // For noise pads, a is the low-pass coefficient, b the pulse rate (0 for none), k the decay and
  // c the attack.
  l[GUIRO_SHORT] = {F::Noise, 0.25f, 70, 25, 0.01f, 0.15f};
  l[GUIRO_LONG] = {F::Noise, 0.25f, 55, 7, 0.02f, 0.5f};
  l[CLAVES] = {F::Click, 2500, 0, 70, 0, 0.2f};
  l[MARACAS] = {F::Noise, 0.3f, 0, 30, 0.004f, 0.15f};
  l[LATIN_SHAKER] = {F::Noise, 0.2f, 0, 22, 0.008f, 0.22f};
  l[TAMBOURINE] = {F::Noise, 0.35f, 0, 12, 0.002f, 0.4f};
  l[AGOGO_HIGH] = {F::Metal, TWO_PI_F * 900.0f, TWO_PI_F * 1350.0f, 12, 0, metal_duration(12)};
  l[AGOGO_LOW] = {F::Metal, TWO_PI_F * 600.0f, TWO_PI_F * 900.0f, 12, 0, metal_duration(12)};
  l[TRIANGLE] = {F::Metal, TWO_PI_F * 3500.0f, 59376.1f, 3.5f, 0, metal_duration(3.5f)};
  l[CABASA] = {F::Noise, 0.4f, 0, 35, 0.003f, 0.12f};
  l[WOODBLOCK] = {F::Click, 1000, 0, 45, 0, 0.2f};
  l[HAND_CLAP] = {F::Noise, 0.1f, 0, 35, 0.001f, 0.2f};
  l[LONG_SHAKER] = {F::Noise, 0.2f, 0, 16, 0.01f, 0.3f};
  l[TUMBA] = {F::Drum, 100, 0, 8, 0.1f, 0.6f};
  return l;
}
// Computed once at compile time; latin_pad indexes it by pad number.
constexpr std::array<LatinPad, PAD_COUNT> LATIN_PADS = latin_pads();

constexpr PadSound latin_pad(int pad) {
  const LatinPad& l = LATIN_PADS[static_cast<size_t>(pad)];
  // Drums: f(t) = F (1 + 0.12 e(50)), the tone at rate k, noise at 300 times c1, the octave at 8.
  if (l.family == LatinPad::Drum)
    return swept(l.duration, {SweptDrum::Latin, true, l.a, 0.12f, 50.0f, l.k, 300.0f, l.c, 8.0f});
  PadSound p;
  // Non-drum pads keep their whole LatinPad for latin_sample.
  p.kind = PadSound::Latin, p.duration = l.duration, p.latin = l;
  return p;
}

// Every kit's pads, made as the program is built.
template <class Pad>
constexpr std::array<PadSound, PAD_COUNT> each_pad(Pad pad) {
  std::array<PadSound, PAD_COUNT> out{};
  for (int i = 0; i < PAD_COUNT; ++i) out[static_cast<size_t>(i)] = pad(i);
  return out;
}
constexpr std::array<PadSound, PAD_COUNT> DRUM_KIT_PADS = each_pad([](int pad) { return standard_pad(false, pad); });
constexpr std::array<PadSound, PAD_COUNT> KIT_808_PADS = each_pad([](int pad) { return standard_pad(true, pad); });
constexpr std::array<PadSound, PAD_COUNT> TRAP_KIT_PADS =
    each_pad([](int pad) { return trap_or_reggaeton_pad(true, pad); });
constexpr std::array<PadSound, PAD_COUNT> REGGAETON_KIT_PADS =
    each_pad([](int pad) { return trap_or_reggaeton_pad(false, pad); });
constexpr std::array<PadSound, PAD_COUNT> LATIN_PERCUSSION_PADS = each_pad(latin_pad);

}  // namespace

const PadSound& pad_sound(InstrumentId kit, int pad) {
  // Returned for any instrument that is not a kit: kind None, duration 0.
  static constexpr PadSound NONE{};
  // Not range-checked, so callers must pass 0..PAD_COUNT-1.
  const size_t i = static_cast<size_t>(pad);
  switch (kit) {
    case DRUM_KIT: return DRUM_KIT_PADS[i];
    case KIT_808: return KIT_808_PADS[i];
    case TRAP_KIT: return TRAP_KIT_PADS[i];
    case REGGAETON_KIT: return REGGAETON_KIT_PADS[i];
    case LATIN_PERCUSSION: return LATIN_PERCUSSION_PADS[i];
    default: return NONE;
  }
}

float drum_pad_duration(InstrumentId kit, int pad) {
  // The double modulo wraps any int into range, negatives included: with 24 pads, −1 becomes (−1 +
  // 24) % 24 = 23 and 25 becomes 1.
  return pad_sound(kit, ((pad % PAD_COUNT) + PAD_COUNT) % PAD_COUNT).duration;
}

}  // namespace quivertane
