#!/usr/bin/env bash
# check_key_texts.py on small source trees: a clean one passes (comments, includes, labels of
# one character, longer names and literals a quote character stands beside do not count); a
# key text planted in a tooltip, in brackets, split over adjacent literals, as escaped UTF-8 or
# after a digit separator fails with its place; a listed place passes, a stale entry and a
# table without key texts fail.
set -euo pipefail
check=$(cd "$(dirname "$0")" && pwd)/check_key_texts.py
t=$(mktemp -d)
trap 'rm -rf "$t"' EXIT
: >"$t/none"

clean() {  # clean TREE: a table and a view that asks it
  rm -rf "${t:?}/$1"
  mkdir -p "$t/$1/commands" "$t/$1/app"
  cat >"$t/$1/commands/command_table.cpp" <<'EOF'
    {.id = ToggleBrowser, .label = "Instruments", .key_text = "Ctrl+B", .keys = {ctrl(Key::B)}},
    {.id = Metronome, .key_text = "M", .keys = {key(Key::M)}},
    {.id = Escape, .key_text = "Esc"},
    {.id = TransposeUp, .key_text = "\u2191", .help_key_text = "\u2191 \u2193  /  Shift+\u2191 \u2193"},
EOF
  cat >"$t/$1/app/panels_ui.cpp" <<'EOF'
#include "Esc/Ctrl+B.h"
// The browser hides with Ctrl+B; the hint says so.
const std::string hide = with_keys("Hide instruments ({})", {CommandId::ToggleBrowser});
const char* mute = "M";
const char* names[] = {"Escape", "Ctrl+click", "Ctrl+Shift+B", "MM", "Alt+Esc2"};
const char quote = '"'; const char* plain = "a"; /* Ctrl+B in a comment */
EOF
}
expect() {  # expect pass|fail TEXT TREE [ALLOWED]
  local out rc=0
  out=$(python3 "$check" "$t/$3" "${4:-$t/none}" 2>&1) || rc=$?
  if [ "$1" = pass ] && [ $rc -ne 0 ]; then echo "FAIL: $3 should pass: $out"; exit 1; fi
  if [ "$1" = fail ] && [ $rc -eq 0 ]; then echo "FAIL: $3 should fail: $out"; exit 1; fi
  grep -qF -- "$2" <<<"$out" || { echo "FAIL: $3: no '$2' in: $out"; exit 1; }
}
planted() {  # planted NAME TEXT LINE...: the clean tree with LINEs appended to app/view.cpp
  local name=$1 text=$2
  shift 2
  clean "$name"
  printf '%s\n' "// a view" "$@" >"$t/$name/app/view.cpp"
  expect fail "$text" "$name"
}

clean clean
expect pass "ok: 4 key texts of the command table, each written only there" clean
planted tooltip 'app/view.cpp:2: "Ctrl+B" in "Hide instruments (Ctrl+B)"' \
  'const char* tip = "Hide instruments (Ctrl+B)";'
planted bracket 'app/view.cpp:2: "M" in "Metronome (M) - right-click for options"' \
  'return "Metronome (M) - right-click for options";'
planted split 'app/view.cpp:2: "Esc" in "P or Esc to leave."' \
  'status = "P or E"' '         "sc to leave.";'
planted escaped 'app/view.cpp:2: "↑" in "↑ moves the note up"' \
  'const char* row = "\xE2\x86\x91 moves the note up";'
planted separator 'app/view.cpp:2: "Ctrl+B" in "(Ctrl+B)"' \
  "int n = 1'000; const char* s = \"(Ctrl+B)\"; // '"

printf 'app/view.cpp Ctrl+B\n' >"$t/allowed"
expect pass "1 known places listed to move" tooltip "$t/allowed"
printf 'app/gone.cpp Esc\n' >>"$t/allowed"
expect fail "app/gone.cpp Esc" tooltip "$t/allowed"
clean empty
sed -i 's/\.key_text/.label/' "$t/empty/commands/command_table.cpp"
expect fail "no .key_text fields found" empty
echo "ok: check_key_texts.py passes a clean tree and names key texts written outside the table, stale entries and an empty table"
