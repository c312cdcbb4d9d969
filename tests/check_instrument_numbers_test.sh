#!/usr/bin/env bash
# check_instrument_numbers.sh on small trees: named ids, numbered cases of a switch on a frame
# count (also one nested in a switch on the instrument), comments, strings and template
# arguments pass; a numbered case on an instrument (also after a nested switch has closed), a pad
# compared with a number, a per-instrument table indexed by a number and a catalogue lookup of a
# number and a new track of a numbered instrument each fail, naming their file and line; in the
# tests the model's own may number them.
set -euo pipefail
check=$(cd "$(dirname "$0")" && pwd)/check_instrument_numbers.sh
t=$(mktemp -d)
trap 'rm -rf "$t"' EXIT
mkdir -p "$t/src/model" "$t/src/engine"
cat >"$t/src/model/tables.h" <<'EOF'
extern const std::array<float, INSTRUMENT_COUNT> RELEASE_RATES;
const LatinPad LATIN[PAD_COUNT] = {};
EOF
cat >"$t/src/engine/clean.cpp" <<'EOF'
// case 18: the choir, and pad == 3 in a comment
float f(Voice& v, size_t groups) {
  switch (v.instrument) {
    case CHOIR_AHH: {
      switch (groups) {
        case 1: return sum<1>(v);
        default: break;
      }
      return RELEASE_RATES[v.instrument] + filtered<2>(v);
    }
    case DRUM_KIT: return drum_pad(v.key) == pads::CLAP ? 1.0f : 0.0f;
    default: return text("pad == 3") ? LATIN[pads::TUMBA].k : 0.0f;
  }
  switch ((n + 15) / 16) { case 1: return 0.0f; }
}
EOF
expect() {  # expect pass|fail TEXT: the check on the tree as it is now
  local out rc=0
  out=$(bash "$check" "$t/src/engine" "$t/src" 2>&1) || rc=$?
  if [ "$1" = pass ] && [ $rc -ne 0 ]; then echo "FAIL: should pass: $out"; exit 1; fi
  if [ "$1" = fail ] && [ $rc -eq 0 ]; then echo "FAIL: should fail ($2): $out"; exit 1; fi
  grep -qF -- "$2" <<<"$out" || { echo "FAIL: no '$2' in: $out"; exit 1; }
}
expect pass "ok: 1 files"
planted() {  # planted NAME TEXT...: one file that holds the lines given
  printf '%s\n' "${@:2}" >"$t/src/engine/$1"
}
planted case.cpp 'float g(InstrumentId instrument) {' '  switch (instrument) {' '    case 18: return 0.35f;' \
  '    default: return 1.0f;' '  }' '}'
expect fail "case.cpp:3: a numbered case in a switch on an instrument or pad"
rm "$t/src/engine/case.cpp"
planted nested.cpp 'switch (v.instrument) {' '  case BELL:' '    switch (groups) { case 1: break; }' '    break;' \
  '  case 3: break;' '}'
expect fail "nested.cpp:5: a numbered case"
rm "$t/src/engine/nested.cpp"
planted compare.cpp 'bool clap(const Voice& v) { return drum_pad(v.key) != 3; }'
expect fail "compare.cpp:1: an instrument or pad compared with a number"
rm "$t/src/engine/compare.cpp"
planted index.cpp 'const float rate = RELEASE_RATES[24];' 'const float k = LATIN[ 8 ].k;'
expect fail "index.cpp:1: a table of instruments or pads indexed by a number"
expect fail "index.cpp:2: a table of instruments or pads indexed by a number"
rm "$t/src/engine/index.cpp"
planted lookup.cpp 'Voice click = make_voice(25, 56, 0.8f, 0, 0, 0, false);'
expect fail "lookup.cpp:1: a catalogue lookup of a numbered id"
rm "$t/src/engine/lookup.cpp"
planted track.cpp "Track a = new_track(std::string(150, 'x'), SYNTH_LEAD, 0), b = new_track(name(1, 2), 0, 1);"
expect fail "track.cpp:1: a new track of a numbered instrument"
rm "$t/src/engine/track.cpp"
# Over the tests: numbered tracks fail, but the model's own tests hold the catalogue to its numbers.
mkdir -p "$t/tests/model" "$t/tests/edit"
printf '%s\n' 'EXPECT_EQ(instrument_name(0), "Grand Piano");' 'Track t = new_track("x", 7, 0);' >"$t/tests/model/model_test.cpp"
printf '%s\n' 'Track keys = new_track("Keys", GRAND_PIANO, 0);' >"$t/tests/edit/fixtures.h"
out=$(bash "$check" "$t/tests" "$t/src" 2>&1) || { echo "FAIL: the tests should pass: $out"; exit 1; }
printf '%s\n' '' '  Track bass = new_track("Bass", 4, 1);' >>"$t/tests/edit/fixtures.h"
if out=$(bash "$check" "$t/tests" "$t/src" 2>&1); then echo "FAIL: a numbered track in the tests passed: $out"; exit 1; fi
grep -qF "fixtures.h:3: a new track of a numbered instrument" <<<"$out" || { echo "FAIL: not named: $out"; exit 1; }
echo "check_instrument_numbers: 9 trees as expected"
