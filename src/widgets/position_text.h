#pragma once
// The playhead position as the transport bar and the timeline's playhead label show it.
#include <string>

#include "model/project.h"

namespace quivertane {

// "bar.beat.sixteenth", counting four beats to the bar from 1.1.1 at beat 0.
std::string position_text(Beat playhead);

}  // namespace quivertane
