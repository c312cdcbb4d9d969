/*
 * Supplies the header cards' layout, slider and meter arithmetic and reorder targets, and applies
 * the actions the cards recorded, in order, once the column has been drawn. Mute, solo, volume and
 * pan go through set_track_mix_without_undo; deletes, instrument changes and moves go to their own
 * edit functions.
 */
#include "arrangement/track_header.h"

#include <algorithm>
#include <cmath>

#include "arrangement/drop_target.h"
#include "edit/gesture.h"
#include "edit/track_instrument.h"
#include "edit/track_order.h"
#include "edit/track_settings.h"
#include "record/recording.h"

namespace quivertane {

std::optional<size_t> dragged_track(const AppState& app) {
  const ReorderDrag* d = open_gesture<ReorderDrag>(app);
  return d ? std::optional<size_t>(d->track) : std::nullopt;
}

std::string_view track_header_subtitle(const Track& t) {
  if (t.is_audio()) return "Audio";
  // An instrument index past the catalogue gives an empty subtitle rather than a lookup.
  return t.instrument < INSTRUMENT_COUNT ? instrument_description(t.instrument) : std::string_view();
}

HeaderCardLayout header_card_layout(float column_left, float row_top) {
  // The card is 234 points wide and runs from 5 to 107 points below the row's top, with each part
  // placed at an offset from it.
  const float cl = column_left + 8, ct = row_top + 5, cb = row_top + 107;
  HeaderCardLayout l;
  l.card = {cl, ct, cl + 234, cb};
  l.stripe = {cl + 8, ct + 10, cl + 12, cb - 10};
  l.name = {cl + 20, ct + 15};
  l.name_right = cl + 138;
  l.subtitle = {cl + 20, ct + 31};
  l.mute = {cl + 142, ct + 7, cl + 166, ct + 27};
  l.solo = {cl + 170, ct + 7, cl + 194, ct + 27};
  l.remove = {cl + 200, ct + 7, cl + 222, ct + 27};
  l.remove_glyph = {cl + 211, ct + 17};
  l.level_left = cl + 20;
  l.level_top = cb - 33;
  l.level_bottom = cb - 30;
  l.volume = {cl + 20, cb - 27, cl + 116, cb - 9};
  l.pan = {cl + 142, cb - 27, cl + 218, cb - 9};
  return l;
}

float pan_with_dead_zone(float value) { return std::fabs(value) < PAN_DEAD_ZONE ? 0.0f : value; }

float slider_value_at(float pointer_x, float left, float width, float min, float max) {
  // A zero or negative width, or a NaN ratio, gives t = 0 and so the minimum.
  float t = width > 0 ? (pointer_x - left) / width : 0.0f;
  t = std::isnan(t) ? 0.0f : std::clamp(t, 0.0f, 1.0f);
  return min + (max - min) * t;
}

float level_bar_width(const std::vector<float>& meter_levels, size_t track) {
  float db = -60.0f;
  // Levels at or below 1e-6 stay at the -60 dB floor, which also avoids taking the log of zero;
  // 0.1 gives -20 dB and a width of 40 / 60 * 96 = 64.
  if (track < meter_levels.size() && meter_levels[track] > 0.000001f) db = 20.0f * std::log10(meter_levels[track]);
  return std::clamp((db + 60.0f) / 60.0f, 0.0f, 1.0f) * LEVEL_BAR_WIDTH;
}

namespace {

// The mixer fields: they publish at once but take no undo snapshot.
void apply_mix_change(AppState& app, const TrackHeaderAction& a) {
  const Track& t = app.project.tracks[a.track];
  TrackMixChange change;
  using K = TrackHeaderAction::Kind;
  switch (a.kind) {
    // Toggles are computed from the track's value at the moment the action is applied, so two
    // toggles in one list cancel out.
    case K::ToggleMute: change.mute = !t.mute; break;
    case K::ToggleSolo: change.solo = !t.solo; break;
    case K::SetVolume: change.volume = a.value; break;
    case K::SetPan: change.pan = pan_with_dead_zone(a.value); break;
    default: return;
  }
  set_track_mix_without_undo(app, a.track, change);
}

}  // namespace

void apply_track_header_actions(AppState& app, const std::vector<TrackHeaderAction>& actions) {
  using K = TrackHeaderAction::Kind;
  for (const auto& a : actions) {
    // Only the mixer and delete cases check `exists` here; Select, ChangeInstrument and MoveTrack
    // pass the index on unchecked.
    const bool exists = a.track < app.project.tracks.size();
    switch (a.kind) {
      case K::Select: app.current_track = a.track; break;
      case K::ToggleMute:
      case K::ToggleSolo:
      case K::SetVolume:
      case K::SetPan:
        if (exists) apply_mix_change(app, a);
        break;
      case K::DeleteTrack:
        if (exists) remove_track(app, a.track, StatusLine::Keep);
        break;
      case K::ChangeInstrument: set_track_instrument(app, a.track, a.instrument); break;
      case K::MoveTrack: move_track(app, a.track, a.target); break;
    }
  }
}

ReorderTarget reorder_target(float pointer_y, float lanes_top, float vscroll, size_t n, size_t from) {
  // q is the nearest row boundary to the pointer.
  const float q = std::round((pointer_y - lanes_top + vscroll) / TRACK_ROW_HEIGHT);
  size_t gap = 0;
  if (q > 0) gap = q >= static_cast<float>(n) ? n : static_cast<size_t>(q);  // NaN fails both: 0
  // Example: track 0 of 4 dropped 2.6 rows down gives gap 3, and removing it first shifts later
  // tracks up, so its new index is 2.
  return {gap, from < gap ? gap - 1 : gap};
}

float drop_indicator_y(float y, float lanes_top, float view_bottom) {
  const float lo = lanes_top + 1, hi = view_bottom - 3;
  if (!(lo <= hi)) return lo;  // std::clamp with crossed bounds is undefined
  // A NaN height gives the lower bound.
  return std::isnan(y) ? lo : std::clamp(y, lo, hi);
}

}  // namespace quivertane
