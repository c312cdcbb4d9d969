#pragma once
// set_cursor for drawing code that is not handed the frame's context: the runner (and the
// headless test harness) keep the context in the toolkit's user data.
#include "platform/cursor.h"

namespace quivertane {

// Asks for `kind` in the frame being drawn; nothing when no context is attached.
void set_frame_cursor(CursorKind kind);

}  // namespace quivertane
