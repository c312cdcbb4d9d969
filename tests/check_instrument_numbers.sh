#!/usr/bin/env bash
# The engine names instruments and drum pads as model/instruments.h and model/drum_pads.h name
# them, never by their numbers. In the files under DIR (src/engine by default) each of these
# fails, with its file and line:
#   - a `case` with a number in a switch on an instrument, a kit or a pad;
#   - an instrument, a kit or a pad compared with a number;
#   - a number as the index of a table with one entry per instrument or per pad (one whose size
#     is INSTRUMENT_COUNT or PAD_COUNT, declared anywhere under SRC_DIR), or as the id a
#     catalogue lookup is asked for;
#   - a number as the instrument of a new track: new_track("Keys", 0, ...).
# The tests run it too (DIR tests), all but the model's own (tests/model), which hold the
# catalogue to the numbers the project file stores.
# Comments and strings do not count; a switch on anything else (a count of frames) may have
# numbered cases.
# Usage: check_instrument_numbers.sh [DIR [SRC_DIR]]
set -euo pipefail
here=$(cd "$(dirname "$0")" && pwd)
dir=${1:-$here/../src/engine}
src=${2:-$(dirname "$dir")}

files=$(find "$dir" -type f \( -name '*.h' -o -name '*.cpp' -o -name '*.inc' \) -not -path '*tests/model/*' | sort)
[ -n "$files" ] || { echo "no source files under $dir"; exit 1; }
# Tables with an entry per instrument or per pad, named as constants are: std::array<T, COUNT>
# NAME and T NAME[COUNT].
tables=$(grep -rhoE --include='*.h' --include='*.cpp' --include='*.inc' \
  'std::array<[^;=]*,[[:space:]]*(INSTRUMENT_COUNT|PAD_COUNT)>[[:space:]&]*[A-Za-z_][A-Za-z0-9_]*|[A-Za-z_][A-Za-z0-9_]*\[(INSTRUMENT_COUNT|PAD_COUNT)\]' \
  "$src" | sed -E 's/\[(INSTRUMENT_COUNT|PAD_COUNT)\]$//; s/.*[>&[:space:]]//' | grep -E '^[A-Z][A-Z0-9_]*$' | sort -u | paste -sd '|' -)
lookups='instrument_name|instrument_category|instrument_description|is_drum_kit|drum_pad_duration|drum_pad_name|make_voice'

# shellcheck disable=SC2086
faults=$(awk -v tables="${tables:-^$}" -v lookups="$lookups" '
  function report(why) { printf "  %s:%d: %s\n", FILENAME, FNR, why; found = 1 }
  # The line without comments, strings and character literals (a block comment may go on).
  function code(s,   out, i, c, n) {
    out = ""; n = length(s)
    for (i = 1; i <= n; i++) {
      c = substr(s, i, 1)
      if (in_block) { if (substr(s, i, 2) == "*/") { in_block = 0; i++ } continue }
      if (substr(s, i, 2) == "//") break
      if (substr(s, i, 2) == "/*") { in_block = 1; i++; continue }
      if (c == "\"" || c == "\047") {
        q = c
        for (i++; i <= n && substr(s, i, 1) != q; i++) if (substr(s, i, 1) == "\\") i++
        out = out q q
        continue
      }
      out = out c
    }
    return out
  }
  # The second argument of each new_track( call on the line, trimmed.
  function track_instrument_numbered(s,   rest, i, c, d, arg, k) {
    while (match(s, /(^|[^A-Za-z0-9_])new_track[ \t]*\(/)) {
      rest = substr(s, RSTART + RLENGTH); s = rest
      d = 0; arg = 1; k = ""
      for (i = 1; i <= length(rest); i++) {
        c = substr(rest, i, 1)
        if (c == "(" || c == "[" || c == "{") d++
        else if (c == ")" || c == "]" || c == "}") { if (d == 0) break; d-- }
        else if (c == "," && d == 0) { if (++arg > 2) break; continue }
        if (arg == 2) k = k c
      }
      if (k ~ /^[ \t]*[0-9]+[uU]?[ \t]*$/) return 1
    }
    return 0
  }
  FNR == 1 { depth = 0; top = 0; pending = -1; in_block = 0 }
  {
    line = code($0)
    if (match(line, /(^|[^A-Za-z0-9_])switch[ \t]*\(/)) {
      subject = substr(line, RSTART + RLENGTH)
      pending = subject ~ /(instrument|kit|pad)([^A-Za-z0-9_]|$)/ ? 1 : 0
    }
    # Braces open and close switch bodies; a case belongs to the innermost switch.
    numbered = 0
    n = length(line)
    for (i = 1; i <= n; i++) {
      c = substr(line, i, 1)
      if (c == "{") {
        depth++
        if (pending >= 0) { top++; body[top] = depth; named[top] = pending; pending = -1 }
      } else if (c == "}") {
        if (top > 0 && body[top] == depth) top--
        depth--
      } else if (c == "c" && (i == 1 || substr(line, i - 1, 1) !~ /[A-Za-z0-9_]/) &&
                 substr(line, i) ~ /^case[ \t]+[0-9]/ && top > 0 && named[top]) {
        numbered = 1
      }
    }
    if (numbered) report("a numbered case in a switch on an instrument or pad")
    # (the arguments of a template, as in f<2>, are no comparison: comparisons take spaces)
    if (line ~ /(instrument|kit|pad)(\([^()]*\))?([ \t]*(==|!=|<=|>=)|[ \t]+[<>])[ \t]*[0-9]/ ||
        line ~ /[0-9][ \t]*(==|!=)[ \t]*[A-Za-z0-9_.>-]*(instrument|kit|pad)([^A-Za-z0-9_(]|$)/)
      report("an instrument or pad compared with a number")
    if (line ~ ("(^|[^A-Za-z0-9_])(" tables ")[ \t]*(\\[|\\.at\\()[ \t]*[0-9]"))
      report("a table of instruments or pads indexed by a number")
    if (line ~ ("(^|[^A-Za-z0-9_])(" lookups ")[ \t]*\\([ \t]*[0-9]"))
      report("a catalogue lookup of a numbered id")
    if (track_instrument_numbered(line)) report("a new track of a numbered instrument")
  }
  END { exit found ? 1 : 0 }' $files) || true
if [ -n "$faults" ]; then
  echo "instruments or drum pads by number in $dir (name them as model/instruments.h and model/drum_pads.h do):"
  echo "$faults"
  exit 1
fi
echo "ok: $(wc -w <<<"$files") files under $(basename "$dir") name their instruments and pads"
