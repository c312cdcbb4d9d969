#pragma once
// Text at any of the interface's sizes, drawn with the nearest baked font scaled to the size.
// Include only from drawing code.
#include <functional>
#include <string>

#include <imgui.h>

namespace quivertane {

// The laid-out size of `text` at `size` (no wrapping).
ImVec2 text_extent(float size, const char* text, bool mono = false);
// Paints `text` with its top-left corner at `pos`.
void paint_text(ImDrawList* dl, float size, ImVec2 pos, ImU32 colour, const char* text, bool mono = false);
// `text` when `fits` accepts it; else its longest start, cut between characters, that `fits`
// accepts with "…" after it (the "…" alone at worst).
std::string text_cut_to_fit(const std::string& text, const std::function<bool(const std::string&)>& fits);
// A text item at the cursor, its top moved down so it sits centred on a row `row_height` tall
// that starts at the cursor's height; the item spans the row.
void row_text(float size, ImU32 colour, const char* text, float row_height);
// A label item at the cursor in the secondary text colour, as tall as a frame and its text
// centred on it, so that it lines up with the fields and drop-downs of its row.
void grey_label(float size, const char* text);

}  // namespace quivertane
