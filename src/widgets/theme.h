#pragma once
// The look of the whole interface, applied once at start-up onto the toolkit's style.
struct ImGuiStyle;
struct ImGuiIO;

namespace quivertane {

// Starts from the toolkit's light colours and sets fills, borders, text, radii and spacing.
void apply_theme(ImGuiStyle& style);

}  // namespace quivertane
