#pragma once
// The transport bar: play, record, tempo, metronome, loop and the position readout in one
// row at the top of the window, with help, Export and Save at its right end. The values it
// shows and the commands it runs are plain functions here; the drawing is in
// transport_bar_ui.cpp.
#include <cstdint>
#include <string>

#include "commands/command_table.h"
#include "edit/transport_commands.h"
#include "state/app_state.h"
#include "widgets/colors.h"
#include "widgets/position_text.h"
#include "platform/gui_context.h"

namespace quivertane {

inline constexpr const char* PRODUCT_NAME = "Quivertane";
inline constexpr const char* PRODUCT_VERSION = "0.10.0";

inline const std::string RECORD_TOOLTIP =
    with_keys("Record ({}) - count-in first, then plays your notes into a new clip", {CommandId::Record});
inline const std::string LOOP_TOOLTIP =
    with_keys("Loop on / off ({}). Set the range in the bar above the timeline.", {CommandId::ToggleLoop});
inline const std::string HELP_TOOLTIP = with_keys("Help & shortcuts ({})", {CommandId::Help});

// The record button shows white on red during a count-in and a recording.
bool record_button_lit(const RecordState& record);

// What the metronome button paints this frame.
struct MetronomeButtonLook {
  Rgba background;
  Rgba ink;
  float pendulum_angle = 0;  // radians from straight up, positive to the right
  bool flash = false;        // the beat dot, only while running
  float flash_opacity = 0;   // 1 on the beat, gone a fifth of a beat later
  Rgba flash_color;          // yellow on an accented downbeat, else white
};
MetronomeButtonLook metronome_button_look(const MetronomeControl& metronome, bool playing, Beat playhead,
                                          bool hovered);

// "Metronome (M) - right-click for options", or why it cannot sound.
std::string metronome_tooltip(const MetronomeControl& metronome);

// The panel body: one row holding the bar.
void transport_panel_body(AppState& app, GuiContext& ctx);
// The controls from the product name to the position readout, then top_bar_actions.
void transport_bar(AppState& app, GuiContext& ctx);
// Save, Export and the help button, placed from the right end of the row leftwards.
void top_bar_actions(AppState& app, GuiContext& ctx);

}  // namespace quivertane
