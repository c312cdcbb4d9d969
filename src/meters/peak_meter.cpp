/*
 * Keeps each meter's state in a map held in the widget store, and computes the displayed level,
 * the held peak and the clip lamp for each frame, plus the zone bars and hover texts.
 * meter_peak_map creates the map on first use and returns a reference that edits the stored map in
 * place, while held_peak only reads it. meter_step advances one meter per frame and reset_meter
 * rewinds it.
 */
#include "meters/peak_meter.h"

#include <algorithm>
#include <cmath>
#include <cstdio>

namespace quivertane {

namespace {
constexpr float SILENT_DB = -120.0f;
constexpr double HOLD_SECONDS = 1.5;
constexpr float HELD_FALL_DB_PER_S = 15.0f;

struct Zone {
  float lo, hi;
  Rgba colour;
};
constexpr Zone ZONES[] = {{-60, -12, meter_colors::ZONE_GREEN},
                          {-12, -3, meter_colors::ZONE_YELLOW},
                          {-3, 0, meter_colors::ZONE_RED}};
}  // namespace

MeterPeakMap& meter_peak_map(WidgetStore& store) {
  MeterPeakMapPtr map = store.get_or<MeterPeakMapPtr>(METER_PEAKS_ID, nullptr);
  if (!map) {
    map = std::make_shared<MeterPeakMap>();
    // The pointer is stored, so later frames find the same map and the returned reference stays
    // valid while the store holds it.
    store.set(METER_PEAKS_ID, map);
  }
  return *map;  // the store keeps it alive
}

float held_peak(const WidgetStore& store, int64_t meter_id) {
  const MeterPeakMapPtr map = store.get_or<MeterPeakMapPtr>(METER_PEAKS_ID, nullptr);
  if (!map) return SILENT_DB;
  const auto it = map->find(meter_id);
  return it == map->end() ? SILENT_DB : it->second.held_db;
}

// Levels at or below 1e-6 are pinned to SILENT_DB, which also keeps zero and negative input away
// from log10.
float meter_db(float level) { return level <= 1e-6f ? SILENT_DB : 20.0f * std::log10(level); }

void meter_step(MeterPeak& p, float value, bool decay, double now, float dt) {
  // dt is capped at 0.1 s, so after a long stall the level falls by at most 2 dB in one frame,
  // since 20·log10(10^-0.1) is -2.
  dt = std::min(dt, 0.1f);
  p.level = decay ? std::max(value, p.level * std::pow(10.0f, -dt)) : value;
  const float db = meter_db(p.level);
  if (db >= p.held_db) {
    p.held_db = db;
    p.hold_time = now;
  } else if (now - p.hold_time > HOLD_SECONDS) {
    // After 1.5 s without a new high, the held line falls 15 dB per second but never below the
    // current level.
    p.held_db = std::max(db, p.held_db - HELD_FALL_DB_PER_S * dt);
  }
  if (p.level >= 1.0f) p.clipped = true;
}

void reset_meter(MeterPeak& p) {
  p.held_db = SILENT_DB;
  p.clipped = false;
}

bool meter_wants_frame(const MeterPeak& p) {
  // The 0.05 dB margin stops frame requests for a held line that is already within rounding of the
  // level.
  return p.level > 1e-4f || (p.held_db > -100.0f && meter_db(p.level) < p.held_db - 0.05f);
}

float meter_fraction(float db) { return std::clamp((db + 60.0f) / 60.0f, 0.0f, 1.0f); }

std::vector<MeterBar> meter_bars(float db) {
  std::vector<MeterBar> bars;
  for (const Zone& z : ZONES) {
    const float a = std::min(db, z.hi);
    // Each zone is filled from its floor up to db or its ceiling, e.g. -6 dB gives full green from
    // -60 to -12, yellow from -12 to -6 and no red.
    if (a > z.lo) bars.push_back({meter_fraction(z.lo), meter_fraction(a), z.colour});
  }
  return bars;
}

std::string meter_hover_text(float held_db) {
  // Written as a negated comparison so that NaN also shows -∞.
  if (!(held_db >= -90.0f)) return "Peak: -\u221e dBFS";
  char buf[64];
  std::snprintf(buf, sizeof buf, "Peak: %+.1f dBFS - click to reset", static_cast<double>(held_db));
  return buf;
}

std::string highest_peak_text(float db) {
  char buf[32];
  std::snprintf(buf, sizeof buf, "%+.1f dB", static_cast<double>(db));
  return buf;
}

}  // namespace quivertane
