#pragma once
// The pointer cursor of a frame: widgets ask for a kind, the last request of the frame wins,
// and the runner shows it with the nearest of the window library's standard shapes.
#include <cstdint>

namespace quivertane {

enum class CursorKind : uint8_t {
  Arrow,
  Text,
  PointingHand,
  OpenHand,
  Grabbing,
  Crosshair,
  ResizeHorizontal,
  ResizeVertical,
};

// The window library's six standard shapes.
enum class CursorShape : uint8_t { Arrow, IBeam, Crosshair, Hand, ResizeHorizontal, ResizeVertical };

// The shape that shows `kind`: the three hands share the one hand the library has.
constexpr CursorShape cursor_shape(CursorKind kind) {
  switch (kind) {
    case CursorKind::Arrow: return CursorShape::Arrow;
    case CursorKind::Text: return CursorShape::IBeam;
    case CursorKind::PointingHand:
    case CursorKind::OpenHand:
    case CursorKind::Grabbing: return CursorShape::Hand;
    case CursorKind::Crosshair: return CursorShape::Crosshair;
    case CursorKind::ResizeHorizontal: return CursorShape::ResizeHorizontal;
    case CursorKind::ResizeVertical: return CursorShape::ResizeVertical;
  }
  return CursorShape::Arrow;
}

}  // namespace quivertane
