#pragma once
// The header cards' arithmetic and their deferred actions: the cards record what the user did,
// and the action pass applies the list once the whole column has been walked, so no index the
// column hands out goes stale while it is drawn.
#include <cstddef>
#include <optional>
#include <string_view>
#include <vector>

#include "state/app_state.h"
#include "model/instruments.h"
#include "platform/rect.h"

namespace quivertane {

struct TrackHeaderAction {
  enum class Kind { Select, ToggleMute, ToggleSolo, SetVolume, SetPan, DeleteTrack, ChangeInstrument, MoveTrack };
  Kind kind = Kind::Select;
  size_t track = 0;
  float value = 0;                  // SetVolume, SetPan
  InstrumentId instrument = 0;      // ChangeInstrument
  size_t target = 0;                // MoveTrack: the track's index after the move
};

// The track whose header card is being dragged to reorder the tracks: the open gesture's
// (ReorderDrag), none when no such drag is in progress.
std::optional<size_t> dragged_track(const AppState& app);

// One card and its parts, for the column's left edge and the row's top.
struct HeaderCardLayout {
  Rect card, stripe, mute, solo, remove, volume, pan;
  Point name, subtitle;  // left edge, vertical centre
  float name_right = 0;  // the name is cut here, short of the toggles: it runs on unshortened
  Point remove_glyph;    // centre of the "×"
  float level_left = 0, level_top = 0, level_bottom = 0;
};
HeaderCardLayout header_card_layout(float column_left, float row_top);
inline constexpr float HEADER_CARD_ROUNDING = 12;

inline constexpr float PAN_DEAD_ZONE = 0.06f;
inline constexpr float LEVEL_BAR_WIDTH = 96;

// The card's second line: "Audio", or what the catalogue says of the instrument's sound.
std::string_view track_header_subtitle(const Track& t);

// A pan strictly within the dead zone of the centre is the centre.
float pan_with_dead_zone(float value);

// The value a slider over [left, left + width] shows for pointer x: absolute, clamped to the range.
float slider_value_at(float pointer_x, float left, float width, float min, float max);

// Width of the level bar for a linear peak level (none: the engine has not reported the track).
float level_bar_width(const std::vector<float>& meter_levels, size_t track);

// Applies the frame's actions in their recorded order; an action naming a missing track is
// ignored. A delete that takes away the current track, or one before it, ends a count-in.
void apply_track_header_actions(AppState& app, const std::vector<TrackHeaderAction>& actions);

// Where a header drag released at pointer height y would put track `from` of `n`.
struct ReorderTarget {
  size_t gap = 0;  // 0 above the first track .. n below the last
  size_t to = 0;   // the track's index after the move
};
ReorderTarget reorder_target(float pointer_y, float lanes_top, float vscroll, size_t n, size_t from);

// The band's height for boundary y, kept inside the lanes; a timeline too short for the range
// gives its lower bound rather than failing.
float drop_indicator_y(float y, float lanes_top, float view_bottom);

}  // namespace quivertane
