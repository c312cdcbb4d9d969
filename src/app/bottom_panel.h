#pragma once
// The bottom panel's header row, drawn every frame whatever tab is shown: the tab chips, the
// pen button, and with the pen on the "Grid" and "Size" choices, the "Clip" menu and the
// "Clip length" field.
#include <cfloat>
#include <optional>
#include <string>

#include "commands/command_table.h"
#include "state/app_state.h"
#include "widgets/colors.h"
#include "model/project.h"
#include "platform/gui_context.h"

namespace quivertane {

inline const std::string PEN_TOOLTIP =
    with_keys("Pen: draw and edit ({}). Click again or press {} to leave.", {CommandId::TogglePen, CommandId::Escape});

// What the panel body works out for the header every frame.
struct BottomHeaderInputs {
  Rgba tab_fill = HEADER_FILL;
  bool clip_selected = false;
  bool midi_clip_selected = false;
  bool clipboard_filled = false;
  bool audio_clip_selected = false;
  std::optional<Beat> midi_clip_length;
};
BottomHeaderInputs bottom_header_inputs(const AppState& app);

// Draws the header into the row the caller opened.
void bottom_panel_header(AppState& app, GuiContext& ctx, const BottomHeaderInputs& in);

// The contents of the "Grid" and "Size" drop-downs: one entry per value, selected when equal.
void grid_size_entries(Beat& value);

// The "Clip length" field, laid out from the cursor leftwards.
// `left_limit`: where the row's items from the left end; the field narrows to keep its label clear of them.
void clip_length_field(AppState& app, GuiContext& ctx, std::optional<Beat> midi_clip_length,
                       float left_limit = -FLT_MAX);

}  // namespace quivertane
