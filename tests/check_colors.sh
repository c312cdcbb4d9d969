#!/usr/bin/env bash
# Every colour the interface draws is named, by its role, in the palette: widgets/colors.h, and
# widgets/imgui_colors.h for the toolkit's forms. Code anywhere else under src/ uses the names;
# a colour literal there fails, with its file and line.
#
# A colour literal is, in code (comments, string and character literals left out):
#   1. the toolkit's colour written out: IM_COL32 and its IM_COL32_WHITE, IM_COL32_BLACK and
#      IM_COL32_BLACK_TRANS, ImColor, or an ImVec4 whose four values are all number literals;
#   2. our colour record with a whole number for a channel: Rgba{...}, Rgba(...), Rgba c{...}
#      (channels computed by a call are not looked into);
#   3. in a file that handles colours (its code names Rgba, PremultipliedColor, ImU32 or
#      ImVec4), a braced list of three or four whole numbers 0..255, as a colour's channels are
#      written where the type is implied (a return value, a table entry, a list of colours);
#   4. in drawing code (a *_ui file, or one including <imgui.h> or widgets/imgui_colors.h), an
#      eight-digit hexadecimal number without a 64-bit suffix: the toolkit's packed 0xAABBGGRR;
#   5. OpenGL's colour calls (glClearColor, glBlendColor, glColor*) given a number as a channel:
#      glClearColor(242 / 255.0f, ...) or glColor3ub(255, 59, 48).
# Not colour literals: the alpha handed to a palette function (with_alpha(ACCENT, 16)),
# floating-point numbers outside an ImVec4 (samples, gains, sizes), hashes, masks and bit
# patterns (hexadecimal numbers outside drawing code, 64-bit ones anywhere), and whole-number
# lists that are no colour's: those of a range-for (for (int bars : {1, 2, 4, 8})) and those
# that initialise a float or double array (float x[4] = {54, 97, 140, 183}).
# Usage: check_colors.sh [SRC_DIR]
set -euo pipefail
here=$(cd "$(dirname "$0")" && pwd)
src=${1:-$here/../src}
cd "$src"

palette='^\./widgets/(colors\.h|imgui_colors\.h):'

# Every line of code as "file:line:flags:code", flags "c" (the file handles colours) and "d"
# (drawing code) or "-". Comments, string and character literals become spaces, and the
# whole-number lists that are no colour's are taken out.
strip='
function flush(   i) {
  for (i = 1; i <= n; ++i) print file ":" i ":" (colours ? "c" : "-") (drawing ? "d" : "-") ":" text[i]
  n = 0
}
FNR == 1 {
  if (NR > 1) flush()
  file = FILENAME; colours = 0; drawing = (file ~ /_ui\.(cpp|h)$/); in_comment = 0
}
{
  raw = $0
  if (raw ~ /^[ \t]*#[ \t]*include[ \t]*(<imgui\.h>|"widgets\/imgui_colors\.h")/) drawing = 1
  out = ""; quote = ""
  for (i = 1; i <= length(raw); ++i) {
    ch = substr(raw, i, 1); two = substr(raw, i, 2)
    if (in_comment) {
      if (two == "*/") { in_comment = 0; ++i; out = out "  " } else out = out " "
    } else if (quote != "") {
      if (ch == "\\") { out = out "  "; ++i } else if (ch == quote) { quote = ""; out = out ch } else out = out " "
    } else if (two == "//") {
      break
    } else if (two == "/*") {
      in_comment = 1; ++i; out = out "  "
    } else if (ch == "\"" || ch == SQ) {
      quote = ch; out = out ch
    } else out = out ch
  }
  if (out ~ /(^|[^A-Za-z0-9_])(Rgba|PremultipliedColor|ImU32|ImVec4)([^A-Za-z0-9_]|$)/) colours = 1
  gsub(/:[ \t]*\{[0-9, \t]*\}/, ": {}", out)
  gsub(/(float|double)[ \t]+[A-Za-z_][A-Za-z0-9_]*[ \t]*(\[[^]]*\])*[ \t]*=?[ \t]*\{[0-9.fF, \t]*\}/, "{}", out)
  text[++n] = out
}
END { if (NR > 0) flush() }
'
code=$(find . -type f \( -name '*.h' -o -name '*.hpp' -o -name '*.cpp' \) -print0 | LC_ALL=C sort -z |
  xargs -0 -r awk -v SQ="'" "$strip" | grep -vE "$palette" || true)

at='^[^:]*:[0-9]+:'  # the file and line before the flags
num='[-+]?([0-9]+\.?[0-9]*|\.[0-9]+)([eE][-+]?[0-9]+)?[fF]?'
byte='(25[0-5]|2[0-4][0-9]|1[0-9][0-9]|[1-9]?[0-9])[uU]?'
found=$(
  {
    grep -E "$at..:(.*[^A-Za-z0-9_])?(IM_COL32(_WHITE|_BLACK|_BLACK_TRANS)?|ImColor)([^A-Za-z0-9_]|\$)" <<<"$code" || true
    grep -E "$at..:(.*[^A-Za-z0-9_])?ImVec4([ \t]+[A-Za-z_][A-Za-z0-9_]*)?[ \t]*[({][ \t]*$num([ \t]*,[ \t]*$num){3}[ \t]*[)}]" \
      <<<"$code" || true
    grep -E "$at..:(.*[^A-Za-z0-9_])?Rgba([ \t]+[A-Za-z_][A-Za-z0-9_]*)?[ \t]*=?[ \t]*[({]([^(){}]*,)?[ \t]*[0-9]+[uU]?[ \t]*[,)}]" \
      <<<"$code" || true
    grep -E "${at}c.:.*\{[ \t]*$byte([ \t]*,[ \t]*$byte){2,3}[ \t]*\}" <<<"$code" || true
    grep -E "$at.d:(.*[^A-Za-z0-9_])?0[xX][0-9A-Fa-f]{8}[uU]?([^A-Za-z0-9_]|\$)" <<<"$code" || true
    grep -E "$at..:(.*[^A-Za-z0-9_])?gl(ClearColor|BlendColor|Color[34](u?[bsi]|[fd]))[ \t]*\(([^(),]*,)*[ \t(+-]*[0-9.]" \
      <<<"$code" || true
  } | sort -t: -k1,1 -k2,2n -u
)
if [ -n "$found" ]; then
  echo "colour literals outside the palette (widgets/colors.h, widgets/imgui_colors.h):"
  # The flags go; the line is shown as written.
  while IFS=: read -r file line _; do
    printf '  %s:%s: %s\n' "${file#./}" "$line" "$(sed -n "${line}p" "$file" | sed 's/^[ \t]*//')"
  done <<<"$found"
  exit 1
fi
echo "colours: every one drawn is named in the palette"
