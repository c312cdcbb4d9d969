// A voice's phasor bank, the additive vector paths' form of its sines: how each sine is
// corrected towards the formulas' rounded arguments, the steps every voice of one pitch shares,
// and the bank's start at a voice's frame.
#include <algorithm>
#include <array>
#include <atomic>
#include <bit>
#include <cmath>
#include <type_traits>

#include "engine/additive_recipes.h"
#include "engine/synth_recipes.h"

namespace quivertane {

using namespace instruments;

namespace {

// z x w in double.
void turn(double& re, double& im, double w_re, double w_im) {
  const double r = re * w_re - im * w_im;
  im = re * w_im + im * w_re;
  re = r;
}

// step^n for 0 < n <= VOICE_CHUNK, by squaring.
void power(double step_re, double step_im, size_t n, double& out_re, double& out_im) {
  out_re = 1.0, out_im = 0.0;
  for (; n; n >>= 1) {
    if (n & 1) turn(out_re, out_im, step_re, step_im);
    turn(step_re, step_im, step_re, step_im);
  }
}

// --- How the vector paths correct each sine (see bank_sum16 in additive_chunks.cpp) ---

// The phasors turn at the exact time; the formulas take the sine of w x t rounded to a float,
// at t rounded to a float. The two arguments differ by delta, at most half a unit in the last
// place of w x t plus w times half a unit of t: below d12, the bound at 12 s (no voice sounds
// longer), and below w t 2^-23 at any t. Corrected to first order, a sine of amplitude a is off
// by at most a (delta^2 / 2 + |delta|^3 / 6); to second order by a (|delta|^3 / 6 +
// delta^4 / 24); exactly, by nothing. A decaying sine's amplitude falls as its delta grows, so
// its bounds take the largest of e^(-kt) delta(t)^m over the note instead. Every sine starts at
// first order, and the one whose bound is largest is raised one order at a time until the
// bounds together, at the instrument's output scale and full velocity, are within this budget:
// half the tolerance the paths are held to against the formulas.
constexpr double CORRECTION_BUDGET = 5e-6;

double argument_error_bound(float omega) {
  const double w = std::fabs(static_cast<double>(omega));
  // The exponent of the largest product, taken a little high so that one rounding up to the
  // next power of two is covered.
  const double top = w * static_cast<double>(VOICE_TIME_LIMIT) * (1.0 + 1e-6);
  const int exponent = static_cast<int>((std::bit_cast<uint64_t>(top) >> 52) & 0x7ff) - 1023;
  return std::ldexp(1.0, exponent - 24) + w * std::ldexp(1.0, -21);
}

// The largest of e^(-kt) delta(t)^m, m = 2, 3, 4, over a note, for a sine at w rad/s decaying at
// rate k.
std::array<double, 3> error_peaks(float omega, float rate) {
  const double d12 = argument_error_bound(omega);
  std::array<double, 3> peaks{d12 * d12, d12 * d12 * d12, d12 * d12 * d12 * d12};
  const double k = static_cast<double>(rate);
  if (!(k > 0.0)) return peaks;
  const double c = std::fabs(static_cast<double>(omega)) * std::ldexp(1.0, -23);
  const double limit = static_cast<double>(VOICE_TIME_LIMIT);
  const double at_limit = 4.0 / k > limit ? std::exp(-k * limit) : 0.0;  // used only for a slow decay
  constexpr double FALL[] = {0.1353352832366127, 0.049787068367863944, 0.01831563888873418};  // e^-2, e^-3, e^-4
  for (int m = 2; m <= 4; ++m) {
    // (c t)^m e^(-kt) rises until t = m / k.
    const double t = std::min(static_cast<double>(m) / k, limit);
    const double fall = t < limit ? FALL[m - 2] : at_limit;
    const double ct = c * t;
    double power = ct * ct;
    for (int i = 2; i < m; ++i) power *= ct;
    peaks[static_cast<size_t>(m - 2)] = std::min(peaks[static_cast<size_t>(m - 2)], power * fall);
  }
  return peaks;
}

// The sixteen-lane sum carries its phasors from chunk to chunk by the recurrence
// x(g + 1) = 2 Re(s) x(g) - |s|^2 x(g - 1) in floats (phi the sine's turn over one step of
// sixteen frames). A rounding of about 2^-24 of the sine's amplitude at one step has grown n
// steps later by |sin((n + 1) phi) / sin phi|, at most min(n + 1, 1 / |sin phi|): slow sines, and
// those near half a turn, grow most, but never past the steps taken. The carried chunks between
// two fresh starts from the double-precision phasors are as many as keep the roundings of all
// their steps, over all sines at the instrument's output scale, within this budget (up to eight).
constexpr double CARRY_BUDGET = 1.5e-6;
constexpr int MOST_CARRIED_CHUNKS = 8;

int carried_chunks(const VoicePlan& plan, double scale, float dt) {
  std::array<double, MAX_PARTIAL_SINES> amp{}, growth{};
  for (int j = 0; j < plan.sines; ++j) {
    const double turn = std::fabs(static_cast<double>(plan.omega[j])) * 16.0 * static_cast<double>(dt);
    growth[static_cast<size_t>(j)] = 1.0 + 1.0 / std::max(std::fabs(std::sin(turn)), 1e-9);
    amp[static_cast<size_t>(j)] = std::fabs(static_cast<double>(plan.amp[j])) * scale;
  }
  for (int chunks = MOST_CARRIED_CHUNKS; chunks > 0; --chunks) {
    const double steps = 4.0 * (chunks + 1);  // the fresh chunk's and the carried ones'
    double bound = 0.0;
    for (int j = 0; j < plan.sines; ++j)
      bound += amp[static_cast<size_t>(j)] * steps * std::min(steps, growth[static_cast<size_t>(j)]);
    if (bound * std::ldexp(1.0, -24) <= CARRY_BUDGET) return chunks;
  }
  return 0;
}

void choose_corrections(VoicePlan& plan, double scale) {
  const int n = plan.sines;
  std::array<uint8_t, MAX_PARTIAL_SINES> order{};  // 0 first, 1 second, 2 exact
  std::array<double, MAX_PARTIAL_SINES> bound1{}, bound2{};
  double total = 0.0;
  for (int j = 0; j < n; ++j) {
    const auto [d2, d3, d4] = error_peaks(plan.omega[j], plan.decays ? plan.rate[j] : 0.0f);
    const double a = std::fabs(static_cast<double>(plan.amp[j])) * scale;
    bound1[j] = a * (d2 / 2.0 + d3 / 6.0);
    bound2[j] = a * (d3 / 6.0 + d4 / 24.0);
    total += bound1[j];
  }
  while (total > CORRECTION_BUDGET) {
    int worst = -1;
    double most = 0.0;
    for (int j = 0; j < n; ++j) {
      const double left = order[j] == 0 ? bound1[j] : order[j] == 1 ? bound2[j] : 0.0;
      if (left > most) most = left, worst = j;
    }
    if (worst < 0) break;
    total += (order[worst] == 0 ? bound2[worst] : 0.0) - most;
    ++order[worst];
  }
  int k = 0;
  for (uint8_t level = 0; level < 3; ++level) {
    for (int j = 0; j < n; ++j)
      if (order[j] == level) plan.bank_order[k++] = static_cast<uint8_t>(j);
    if (level == 0) plan.first_order = k;
    if (level == 1) plan.second_order = k - plan.first_order;
  }
}

// The largest factor from a batched sum to the instrument's raw sample (the sum's own weights
// aside), for the bound above.
double sum_output_scale(const VoicePlan& plan, InstrumentId instrument) {
  switch (instrument) {
    case CHOIR_AHH: return double{CHOIR_LEVEL} * plan.output;
    case ELECTRIC_GUITAR: return ELECTRIC_GUITAR_DRIVE;  // tanh(drive x sum), then a low-pass
    case CHURCH_ORGAN: return CHURCH_ORGAN_TREMOLO.base + CHURCH_ORGAN_TREMOLO.depth;  // its tremolo at its peak
    default: return plan.output;       // 1, or the harpsichord's and the clavinet's factor
  }
}

}  // namespace

void plan_corrections(VoicePlan& plan, float dt) {
  switch (plan.instrument) {
    // The batched sums: their sines may go in any order.
    case GRAND_PIANO: case PLUCK: case NYLON_GUITAR: case HARP: case BELL: case MARIMBA: case MUSIC_BOX:
    case CLAVINET: case HARPSICHORD: case DRAWBAR_ORGAN: case CHOIR_AHH: case VIBRAPHONE: case CHURCH_ORGAN:
    case SUB_BASS: case ELECTRIC_GUITAR: {
      const double scale = sum_output_scale(plan, plan.instrument) * ENVELOPES[plan.instrument].amplitude;
      choose_corrections(plan, scale);
      plan.carried_chunks = carried_chunks(plan, scale, dt);
      break;
    }
    default:  // the recipes that read their sines by position correct them to second order
      for (int j = 0; j < plan.sines; ++j) plan.bank_order[static_cast<size_t>(j)] = static_cast<uint8_t>(j);
      plan.first_order = 0;
      plan.second_order = plan.sines;
      plan.carried_chunks = 0;
      break;
  }
}

namespace {

// The steps of the plan's sines at time step dt, into `out` (zero past the sines already).
void build_phasor_steps(const VoicePlan& plan, float dt, const PhasorStepsOut& out) {
  const double step = static_cast<double>(dt);
  for (int j = 0; j < plan.sines; ++j) {
    const int from = plan.bank_order[static_cast<size_t>(j)];
    out.w[j] = plan.omega[from];
    const double w = static_cast<double>(plan.omega[from]);
    const double k = plan.decays ? static_cast<double>(plan.rate[from]) : 0.0;
    // A sine that does not decay steps by exp(0) = 1: that library call is left out (the same
    // value), and the step's sine and cosine come from one call.
    const double d = k == 0.0 ? 1.0 : std::exp(-k * step);
    double s, c;
    ::sincos(w * step, &s, &c);
    out.step_re[j] = d * c;
    out.step_im[j] = d * s;
    power(out.step_re[j], out.step_im[j], VOICE_CHUNK, out.chunk_re[j], out.chunk_im[j]);
    double p_re = 1.0, p_im = 0.0;
    for (int l = 0; l < 16; ++l) {
      if (l == 8) out.step8_re[j] = static_cast<float>(p_re), out.step8_im[j] = static_cast<float>(p_im);
      out.lane_re[j][l] = static_cast<float>(p_re);
      out.lane_im[j][l] = static_cast<float>(p_im);
      turn(p_re, p_im, out.step_re[j], out.step_im[j]);
    }
    out.step16_re[j] = static_cast<float>(p_re);
    out.step16_im[j] = static_cast<float>(p_im);
  }
}

// The steps every voice of one instrument, pitch and time step shares: a fixed arena (the audio
// thread allocates nothing), each pitch's arrays only as long as its sines need, found through a
// fixed index whose entries are claimed once, built by the thread that claimed them and
// published; none is ever changed or given back, so a voice may keep its view for good. A pitch
// whose entry another thread is still building, or for which there is no room left, gets no
// shared steps: its voices build their own, as before the table existed.
constexpr size_t SHARED_STEPS_BYTES = size_t{4} << 20;
constexpr size_t SHARED_STEPS_SLOTS = 2048;
constexpr size_t SHARED_STEPS_PROBES = 8;
struct SharedSteps {
  std::atomic<uint64_t> claim{0};  // the key's hash, nonzero once claimed
  std::atomic<bool> ready{false};  // the fields below are written, for good
  InstrumentId instrument = 0;
  uint32_t frequency = 0, dt = 0;  // bits
  PhasorSteps steps;
  // The plan's corrections, which the steps' order follows.
  std::array<uint8_t, MAX_PARTIAL_SINES> bank_order{};
  int first_order = 0, second_order = 0, carried_chunks = 0;
};
SharedSteps shared_index[SHARED_STEPS_SLOTS];
alignas(64) unsigned char shared_arena[SHARED_STEPS_BYTES];
std::atomic<size_t> shared_arena_used{0};
// Every page of the index and the arena written once as the program starts, so that the thread
// that claims and builds an entry (the audio thread, mostly) never takes a page fault for it.
const bool shared_steps_touched = [] {
  for (SharedSteps& e : shared_index) e.claim.store(0, std::memory_order_relaxed);
  volatile unsigned char* bytes = shared_arena;
  for (size_t at = 0; at < SHARED_STEPS_BYTES; at += 4096) bytes[at] = 0;
  return true;
}();

// Room in the arena for `sines` sines' steps, or none.
bool take_arena(int sines, PhasorStepsOut& out) {
  const size_t length = (static_cast<size_t>(sines) + 15) / 16 * 16;
  const size_t bytes = length * (4 * sizeof(double) + 2 * sizeof(PhasorLanes) + 5 * sizeof(float));
  const size_t at = shared_arena_used.fetch_add(bytes, std::memory_order_relaxed);
  if (at + bytes > SHARED_STEPS_BYTES) return false;
  unsigned char* p = shared_arena + at;  // 64-byte aligned: every size is a multiple of 64
  auto take = [&](auto*& field) {
    field = reinterpret_cast<std::remove_reference_t<decltype(field)>>(p);
    p += length * sizeof(*field);
  };
  take(out.step_re), take(out.step_im), take(out.chunk_re), take(out.chunk_im);
  take(out.lane_re), take(out.lane_im);
  take(out.w), take(out.step8_re), take(out.step8_im), take(out.step16_re), take(out.step16_im);
  return true;
}

// The shared steps of the plan's pitch, building them if it is the first to ask, with the
// plan's corrections chosen (or taken from the entry); none where the voice builds its own.
std::atomic<bool> sharing_steps{true};

PhasorSteps shared_phasor_steps(VoicePlan& plan, float dt) {
  if (plan.sines <= 0 || !sharing_steps.load(std::memory_order_relaxed)) return {};
  const uint32_t frequency = std::bit_cast<uint32_t>(plan.frequency), step = std::bit_cast<uint32_t>(dt);
  uint64_t h = (static_cast<uint64_t>(frequency) << 32 | step) ^ (static_cast<uint64_t>(plan.instrument) * 0x9E3779B97F4A7C15ull);
  h ^= h >> 29, h *= 0xBF58476D1CE4E5B9ull, h ^= h >> 32;
  h |= 1;
  for (size_t probe = 0; probe < SHARED_STEPS_PROBES; ++probe) {
    SharedSteps& e = shared_index[(h + probe) % SHARED_STEPS_SLOTS];
    uint64_t claimed = e.claim.load(std::memory_order_acquire);
    if (claimed == 0) {
      // No room left in the arena: the slots stay free, and every pitch builds its own.
      if (shared_arena_used.load(std::memory_order_relaxed) >= SHARED_STEPS_BYTES) return {};
      if (e.claim.compare_exchange_strong(claimed, h, std::memory_order_acq_rel)) {
        PhasorStepsOut out;
        if (!take_arena(plan.sines, out)) return {};  // claimed, never ready: its pitch builds its own
        plan_corrections(plan, dt);
        build_phasor_steps(plan, dt, out);
        e.bank_order = plan.bank_order, e.first_order = plan.first_order, e.second_order = plan.second_order;
        e.carried_chunks = plan.carried_chunks;
        e.instrument = plan.instrument, e.frequency = frequency, e.dt = step;
        e.steps = {out.w, out.step_re, out.step_im, out.chunk_re, out.chunk_im, out.lane_re, out.lane_im,
                   out.step8_re, out.step8_im, out.step16_re, out.step16_im};
        e.ready.store(true, std::memory_order_release);
        return e.steps;
      }
    }
    if (claimed != h) continue;
    // Being built by another thread, or another key of the same hash: the voice's own.
    if (!e.ready.load(std::memory_order_acquire)) return {};
    if (e.instrument != plan.instrument || e.frequency != frequency || e.dt != step) return {};
    plan.bank_order = e.bank_order, plan.first_order = e.first_order, plan.second_order = e.second_order;
    plan.carried_chunks = e.carried_chunks;
    return e.steps;
  }
  return {};
}

}  // namespace

void share_phasor_steps(bool share) { sharing_steps.store(share, std::memory_order_relaxed); }

void build_phasor_bank(Voice& v, float dt) {
  VoicePlan& plan = v.plan;
  PhasorBank& b = plan.bank;
  b.dt = dt;
  b.clock = v.clock_frames;
  b.shared = shared_phasor_steps(plan, dt);
  if (!b.shared.w) {
    plan_corrections(plan, dt);
    // The voice's own steps, which a new voice leaves unset: its sines', and zero after them up
    // to the next multiple of 16, as far as the vector loops read.
    const PhasorStepsOut own = b.own.view<PhasorStepsOut>();
    const size_t sines = static_cast<size_t>(std::max(plan.sines, 0));
    for (size_t j = sines; j < (sines + 15) / 16 * 16; ++j) {
      own.w[j] = 0.0f, own.step_re[j] = own.step_im[j] = own.chunk_re[j] = own.chunk_im[j] = 0.0;
      own.lane_re[j] = {}, own.lane_im[j] = {};
      own.step8_re[j] = own.step8_im[j] = own.step16_re[j] = own.step16_im[j] = 0.0f;
    }
    build_phasor_steps(plan, dt, own);
  }
  const double t0 = static_cast<double>(v.clock_frames) * static_cast<double>(dt);  // the voice's next frame
  // A voice builds its bank as it starts, in the callback: at t0 = 0 the exponential and the
  // cosine are 1 and the sine 0 exactly, so those library calls are left out (the same values).
  const bool at_start = v.clock_frames == 0;
  for (int j = 0; j < plan.sines; ++j) {
    const int from = plan.bank_order[static_cast<size_t>(j)];
    const double w = static_cast<double>(plan.omega[from]);
    const double k = plan.decays ? static_cast<double>(plan.rate[from]) : 0.0;
    const double a = static_cast<double>(plan.amp[from]);
    if (at_start) {
      b.z_re[j] = a * 1.0 * 1.0;
      b.z_im[j] = a * 1.0 * 0.0;
    } else {
      const double amp = a * std::exp(-k * t0);
      double s, c;
      ::sincos(w * t0, &s, &c);
      b.z_re[j] = amp * c;
      b.z_im[j] = amp * s;
    }
  }
}

}  // namespace quivertane
