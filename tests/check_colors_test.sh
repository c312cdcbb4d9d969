#!/usr/bin/env bash
# check_colors.sh on small trees: the palette may write colours and the numbers that are no
# colour's pass; each planted colour literal fails, named by its file and line.
set -euo pipefail
here=$(cd "$(dirname "$0")" && pwd)
tmp=$(mktemp -d)
trap 'rm -rf "$tmp"' EXIT
mkdir -p "$tmp/widgets" "$tmp/engine" "$tmp/model" "$tmp/pianoroll"
printf 'inline constexpr Rgba ACCENT{0, 122, 255};\ninline constexpr std::array<Rgba, 2> T{{{1, 2, 3}, {4, 5, 6}}};\n' \
  >"$tmp/widgets/colors.h"
printf '#include <imgui.h>\ninline constexpr ImU32 VEIL = IM_COL32(255, 255, 255, 150);\n' >"$tmp/widgets/imgui_colors.h"
# Hashes, masks and sample values; chords in a file that has no colours.
cat >"$tmp/engine/voice.cpp" <<'EOF'
uint64_t h = x * 0x9E3779B97F4A7C15ull ^ 0x85EBCA6Bu;
const uint32_t bits = 0x7fffffff & 0x3f800000u;
const float gains[4] = {0.5f, 1, 0, 0.25f};
EOF
printf 'const Chord CHORDS[] = {{{57, 60, 64}, 33}, {{53, 57, 60}, 29}};\n' >"$tmp/model/demo.cpp"
# Drawing code that only names the palette's colours.
cat >"$tmp/pianoroll/roll_ui.cpp" <<'EOF'
#include <imgui.h>
#include "widgets/imgui_colors.h"
// IM_COL32(1, 2, 3, 4) and Rgba{1, 2, 3} in a comment, /* ImVec4(0, 0, 0, 0) */
/* a block comment: IM_COL32(9, 9, 9, 9)
   still Rgba{9, 9, 9} */
const char* NOTE = "IM_COL32(1, 2, 3, 4) {1, 2, 3}";
const char quote = '"', brace = '{';
void paint(ImDrawList* dl, Rect r, Rgba colour, uint64_t id) {
  const ImVec4 clip(r.min_x, r.min_y, r.max_x - 62, r.max_y);
  dl->AddRect(a, b, to_u32(with_alpha(ACCENT, 16)), 0, 0, 1);
  const Rgba faded{scaled(colour.r, 0.45f), scaled(colour.g, 0.45f), scaled(colour.b, 0.45f), scaled(colour.a, 0.45f)};
  for (int bars : {1, 2, 4, 8}) step(bars);
  constexpr float white_x[4] = {54, 97, 140, 183};
  const uint64_t tracker = id & ~0xffffffffull;
  glClearColor(ctx.background[0], ctx.background[1], ctx.background[2], ctx.background[3]);
}
EOF
bash "$here/check_colors.sh" "$tmp" >/dev/null || { echo "a clean tree failed:"; bash "$here/check_colors.sh" "$tmp"; exit 1; }

# Each planted literal: the file it goes in and its line (the second line of the file).
planted=(
  'meters/meter_ui.cpp|dl->AddLine(a, b, IM_COL32(255, 59, 48, 255));'
  'meters/meter_ui.cpp|dl->AddLine(a, b, IM_COL32_WHITE);'
  'meters/meter_ui.cpp|ImGui::PushStyleColor(ImGuiCol_Text, ImColor(0.5f, 0.5f, 0.5f));'
  'mixer/strip_ui.cpp|ImGui::PushStyleColor(ImGuiCol_Text, ImVec4(0, 0, 0, 0));'
  'mixer/strip_ui.cpp|const ImVec4 grey{0.55f, 0.55f, .6f, 1.0f};'
  'app/panel_ui.cpp|const Rgba fill = hovered ? Rgba{228, 228, 234} : HEADER_FILL;'
  'app/panel_ui.cpp|const Rgba shade(10, 20, 30);'
  'app/panel_ui.cpp|const Rgba dim{c.r, c.g, c.b, 0};'
  'pianoroll/tables.cpp|Rgba key_fill(bool held) { if (held) return KEY_HELD; return {215, 240, 224}; }'
  'meters/peak_meter.cpp|Rgba z; constexpr Zone ZONES[] = {{-60, -12, {52, 199, 89}}, {-3, 0, {255, 59, 48, 255u}}};'
  'chrome/bar_ui.cpp|constexpr ImU32 DOT = 0xFF3B30FFu;'
  'chrome/bar_ui.cpp|/* a note */ const ImU32 DOT = IM_COL32(0, 0, 0, 0);'
  'platform/runner_ui.cpp|glClearColor(242 / 255.0f, 242 / 255.0f, 247 / 255.0f, 1.0f);'
  'platform/runner.cpp|glClearColor(bg.r, bg.g, 0.97f, 1);'
  'platform/runner.cpp|  glColor3ub(255, 59, 48);'
  'meters/meter_ui.cpp|IM_COL32(255, 59, 48, 255));'
)
for entry in "${planted[@]}"; do
  file=${entry%%|*} line=${entry#*|}
  mkdir -p "$tmp/$(dirname "$file")"
  printf '#include <imgui.h>\n%s\n' "$line" >"$tmp/$file"
  if out=$(bash "$here/check_colors.sh" "$tmp"); then echo "a planted literal passed: $line"; exit 1; fi
  grep -qF "$file:2:" <<<"$out" || { echo "the planted literal's place is not named: $out"; exit 1; }
  rm "$tmp/$file"
done
echo "check_colors: a clean tree and ${#planted[@]} planted literals as expected"
