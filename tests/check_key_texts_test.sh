#!/usr/bin/env bash
# check_key_texts.py on small source trees: a clean one passes (comments, includes, labels of
# one character, longer names and literals a quote character stands beside do not count); a
# key text planted in a tooltip, in brackets, split over adjacent literals, as escaped UTF-8,
# after a digit separator, in an edit's status line or back in the command table fails with
# its place; the piano's letters copied out of the keyboard layout (spaced, run together or in
# part) fail with their place; key data without key texts, or a layout without its letters, fails.
set -euo pipefail
check=$(cd "$(dirname "$0")" && pwd)/check_key_texts.py
t=$(mktemp -d)
trap 'rm -rf "$t"' EXIT

clean() {  # clean TREE: the key data, a command table and a view that ask it
  rm -rf "${t:?}/$1"
  mkdir -p "$t/$1/command_keys" "$t/$1/commands" "$t/$1/app" "$t/$1/keyboard"
  cat >"$t/$1/keyboard/keyboard_layout.cpp" <<'EOF'
constexpr std::string_view PIANO_LETTERS = "AWSEDFTGYHUJKOL";
EOF
  cat >"$t/$1/command_keys/command_keys.h" <<'EOF'
    {.id = ToggleBrowser, .key_text = "Ctrl+B", .keys = {ctrl(Key::B)}},
    {.id = Metronome, .key_text = "M", .keys = {key(Key::M)}},
    {.id = Escape, .key_text = "Esc"},
    {.id = TransposeUp, .key_text = "\u2191", .help_key_text = "\u2191 \u2193  /  Shift+\u2191 \u2193"},
EOF
  cat >"$t/$1/commands/command_table.cpp" <<'EOF'
    {.id = ToggleBrowser, .name = "toggle_browser", .label = "Instruments"},
EOF
  cat >"$t/$1/app/panels_ui.cpp" <<'EOF'
#include "Esc/Ctrl+B.h"
// The browser hides with Ctrl+B; the hint says so.
const std::string hide = with_keys("Hide instruments ({})", {CommandId::ToggleBrowser});
const char* mute = "M";
const char* names[] = {"Escape", "Ctrl+click", "Ctrl+Shift+B", "MM", "Alt+Esc2"};
const char quote = '"'; const char* plain = "a"; /* Ctrl+B in a comment */
const char* letters[] = {piano_letters_text().c_str(), "WASD", "A W S", "KOL", "USE DFT"};
EOF
}
expect() {  # expect pass|fail TEXT TREE
  local out rc=0
  out=$(python3 "$check" "$t/$3" 2>&1) || rc=$?
  if [ "$1" = pass ] && [ $rc -ne 0 ]; then echo "FAIL: $3 should pass: $out"; exit 1; fi
  if [ "$1" = fail ] && [ $rc -eq 0 ]; then echo "FAIL: $3 should fail: $out"; exit 1; fi
  grep -qF -- "$2" <<<"$out" || { echo "FAIL: $3: no '$2' in: $out"; exit 1; }
}
planted() {  # planted NAME FILE TEXT LINE...: the clean tree with LINEs appended to FILE
  local name=$1 file=$2 text=$3
  shift 3
  clean "$name"
  mkdir -p "$(dirname "$t/$name/$file")"
  printf '%s\n' "// planted" "$@" >>"$t/$name/$file"
  expect fail "$text" "$name"
}

clean clean
expect pass "ok: 4 key texts of the commands, each written only in command_keys/command_keys.h, and the piano letters only in keyboard/keyboard_layout.cpp" clean
planted tooltip app/view.cpp 'app/view.cpp:2: "Ctrl+B" in "Hide instruments (Ctrl+B)"' \
  'const char* tip = "Hide instruments (Ctrl+B)";'
planted bracket app/view.cpp 'app/view.cpp:2: "M" in "Metronome (M) - right-click for options"' \
  'return "Metronome (M) - right-click for options";'
planted split app/view.cpp 'app/view.cpp:2: "Esc" in "P or Esc to leave."' \
  'status = "P or E"' '         "sc to leave.";'
planted escaped app/view.cpp 'app/view.cpp:2: "↑" in "↑ moves the note up"' \
  'const char* row = "\xE2\x86\x91 moves the note up";'
planted separator app/view.cpp 'app/view.cpp:2: "Ctrl+B" in "(Ctrl+B)"' \
  "int n = 1'000; const char* s = \"(Ctrl+B)\"; // '"
planted status edit/clip_ops.cpp 'edit/clip_ops.cpp:2: "Esc" in "Deleted (Esc to keep)"' \
  'app.status = "Deleted (Esc to keep)";'
planted table commands/command_table.cpp 'commands/command_table.cpp:4: "Ctrl+B" in "Ctrl+B"' \
  '    {.id = ToggleDetail, .name = "toggle_detail",' '     .key_text = "Ctrl+B"},'
planted piano chrome/help.cpp 'chrome/help.cpp:2: the piano letters "A W S E D F T G Y H U J K O L"' \
  '    {"A W S E D F T G Y H U J K O L", "Play notes (piano layout)"},'
planted piano_word chrome/help.cpp 'chrome/help.cpp:2: the piano letters "AWSEDFTGYHUJKOL"' \
  'const char* row = "Keys AWSEDFTGYHUJKOL play notes";'
planted piano_part app/hint.cpp 'app/hint.cpp:2: the piano letters "S E D F"' \
  'app.status = "Play with S E D F and more";'

clean no_letters
sed -i 's/PIANO_LETTERS/LETTERS/' "$t/no_letters/keyboard/keyboard_layout.cpp"
expect fail "no PIANO_LETTERS found" no_letters

clean empty
sed -i 's/\.key_text/.label/' "$t/empty/command_keys/command_keys.h"
expect fail "no .key_text fields found" empty
echo "ok: check_key_texts.py passes a clean tree and names key texts and piano letters written outside their data, and data without them"
