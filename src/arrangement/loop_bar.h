#pragma once
// The loop bar's rules as arithmetic on LoopState: hover zones, the four drags, the brace click
// and the context menu's actions. The view feeds it pointer beats and paints the result.
#include <cstdint>
#include <optional>
#include <string>
#include <utility>

#include "edit/loop.h"

namespace quivertane {

// Hover zones, also the drag kinds.
inline constexpr uint8_t LOOP_ZONE_START = 0;
inline constexpr uint8_t LOOP_ZONE_END = 1;
inline constexpr uint8_t LOOP_ZONE_BODY = 2;
inline constexpr uint8_t LOOP_ZONE_OUTSIDE = 3;

// None with Alt; a beat from 14 px per beat; else a bar.
Beat loop_snap_step(float px_per_beat, bool alt);

// How far inside the brace an edge can be grabbed: a third of its width, 2 to 7 px.
float loop_grab_width(float sx, float ex);

// The zone under pointer x for a brace drawn from sx to ex; the start edge wins an overlap.
uint8_t loop_zone(float x, float sx, float ex);

// A drag begins at pointer beat `b` in zone `kind`: what its frames need. Any drag turns the
// loop on.
LoopBarDrag start_loop_drag(LoopState& s, uint8_t kind, Beat b, Beat step);

// One frame of drag `d` with the pointer at beat `b`.
void update_loop_drag(LoopState& s, const LoopBarDrag& d, Beat b, Beat step);

// The status text of a drag's end: "Loop bars a-b.".
std::string stop_loop_drag(const LoopState& s);

// A click at x: strictly inside the brace and off both edges flips the loop and gives the
// status text; elsewhere nothing.
std::optional<std::string> click_loop_brace(LoopState& s, float x, float sx, float ex);

// The context menu's choices.
struct LoopMenuAction {
  enum class Kind { Toggle, LoopClip, Bars };
  Kind kind = Kind::Toggle;
  int bars = 1;  // Bars: N
};
// Applies a menu choice: no status text, no undo. LoopClip needs the selected clip's span.
void apply_loop_menu_action(LoopState& s, const LoopMenuAction& action, Beat playhead,
                            std::optional<std::pair<Beat, Beat>> clip_span);

}  // namespace quivertane
