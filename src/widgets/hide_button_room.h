#pragma once
// The floating hide buttons of the keyboard and the bottom panel straddle the top edge of their
// panel (chrome/panel_layout.h), their shadow reaching 43 px in from the body's right edge: the
// header row beneath each ends its right-hand items this far in from that edge.
namespace quivertane {

inline constexpr float HIDE_BUTTON_ROOM = 48;

}  // namespace quivertane
