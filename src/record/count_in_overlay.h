#pragma once
// The count-in overlay: what it shows for a moment of the count-in, and its drawing.
#include <array>
#include <cstdint>
#include <string>

#include "command_keys/command_keys.h"
#include "widgets/colors.h"
#include "record/recording.h"

namespace quivertane {

inline const std::string COUNT_IN_HINT =
    with_keys("Get ready - recording starts after the count-in. Click or press {} to cancel.", {CommandId::Escape});

// The overlay's colours are the palette's, premultiplied.
using PremultipliedColor = Rgba;

struct CountInOverlay {
  std::string digit;               // "3", "2", "1"
  float digit_size = 0;            // shrinks from 340 to 250 within each beat
  PremultipliedColor digit_color;  // the accent, fading within each beat
  std::array<PremultipliedColor, 3> dots;  // lit up to the current beat
};

// The overlay `beats` into the count-in.
CountInOverlay count_in_overlay(double beats);

// Frame step: while the count-in runs, covers the screen with the overlay; a primary click
// on it cancels the count-in.
void draw_count_in_overlay(AppState& app, RecordClock::time_point now);

}  // namespace quivertane
