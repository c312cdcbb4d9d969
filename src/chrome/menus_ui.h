#pragma once
// Drawing the menus: the menu bar of the top panel, its five menus, the transport bar's
// Export menu and the bottom panel's clip menu. Each contents function draws only while its
// menu is open, from the state of this frame.
#include "state/app_state.h"
#include "platform/gui_context.h"
#include "widgets/menu_item.h"

namespace quivertane {

// The bar with "File", "Edit", "Track", "View", "Help", filling the menu panel's width.
void menu_bar(AppState& app, GuiContext& ctx);

// The contents of each menu. Each returns whether an entry was chosen this frame: the frame
// was drawn before the choice, so the caller asks for one more to show its outcome.
bool file_menu(AppState& app, GuiContext& ctx);
bool edit_menu(AppState& app);
bool track_menu(AppState& app);
bool view_menu(bool& show_browser, bool& show_detail, bool& show_keyboard);
bool help_menu(bool& help_open);

// The transport bar's "Export" button opens this.
bool export_menu(AppState& app);

// The bottom panel's "Clip" button opens this; the flags are the bottom panel's (ClipMenuFlags).
bool clip_context_menu(AppState& app, bool clip_selected, bool midi_clip, bool clipboard_full, bool audio_clip);

}  // namespace quivertane
