#pragma once
// Peak meters: the ballistics of the displayed level, the held peak and the clip lamp, the
// three colour zones and the hover texts. Pure functions; peak_meter_ui.cpp paints them.
#include <cstdint>
#include <memory>
#include <string>
#include <unordered_map>
#include <vector>

#include "widgets/colors.h"
#include "platform/widget_store.h"

namespace quivertane {

// What one meter remembers between frames.
struct MeterPeak {
  double hold_time = 0;    // the clock when held_db was last raised, seconds
  float level = 0;         // displayed level, linear
  float held_db = -120;    // held peak, dB
  bool clipped = false;    // the level reached full scale since the last reset
};

// The held peaks of all meters by meter id: a track's index, -2 and -1 for the master's left
// and right channel. Shared through the temporary store so each meter edits it in place.
using MeterPeakMap = std::unordered_map<int64_t, MeterPeak>;
using MeterPeakMapPtr = std::shared_ptr<MeterPeakMap>;
inline constexpr WidgetId METER_PEAKS_ID = widget_id("quivertane.meters.peaks");
inline constexpr int64_t MASTER_LEFT_METER = -2;
inline constexpr int64_t MASTER_RIGHT_METER = -1;

// The map in `store`, created empty on first use.
MeterPeakMap& meter_peak_map(WidgetStore& store);
// A meter's held peak, or -120 when the map or the entry does not exist; creates nothing.
float held_peak(const WidgetStore& store, int64_t meter_id);

// A linear level in dB; -120 at 1e-6 and below.
float meter_db(float level);
// One frame of a meter: level (falling 20 dB/s by itself with `decay`, else the value itself),
// held peak (1.5 s, then 15 dB/s down to the level) and clip lamp.
void meter_step(MeterPeak& peak, float value, bool decay, double now, float dt);
// A click on the meter: the held peak and the lamp go back to their start.
void reset_meter(MeterPeak& peak);
// Whether the meter still moves on its own: a level above 1e-4 or a held line still to fall.
bool meter_wants_frame(const MeterPeak& peak);

// Position of a level on the -60..0 dB scale, 0..1.
float meter_fraction(float db);

// One filled part of the bar: from fraction `from` up to fraction `to` of the body.
struct MeterBar {
  float from = 0, to = 0;
  Rgba colour;
};
// The zones the level `db` fills, bottom up: green to -12, yellow to -3, red to 0 dB.
std::vector<MeterBar> meter_bars(float db);

// "Peak: -6.0 dBFS - click to reset", or "Peak: -∞ dBFS" below -90.
std::string meter_hover_text(float held_db);
// "{:+.1} dB" of the highest held master peak.
std::string highest_peak_text(float db);

// Drawing (peak_meter_ui.cpp).
struct GuiContext;

// One meter, 8 px wide and `height` tall, at the cursor: this frame's step, the bar, the held
// line, the lamp and the hover text; a click resets it. Returns whether it was clicked.
bool peak_meter(GuiContext& ctx, float height, int64_t meter_id, float value, bool decay);
// The master header row from the cursor to `right`: title, the highest master peak (a click
// empties the whole map), and the Tilt and Hold chips at the right end.
void master_meter_header(GuiContext& ctx, bool& tilt, bool& hold, float right);
// "Hold" and "Tilt", laid out leftwards from `right`.
void analyzer_toggles(GuiContext& ctx, bool& tilt, bool& hold, float right);
// A 46 x 22 pill at the cursor; returns whether it was clicked.
bool toggle_chip(GuiContext& ctx, const char* label, bool on, const char* hover_text);

}  // namespace quivertane
