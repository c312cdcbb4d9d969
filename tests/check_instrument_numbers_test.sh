#!/usr/bin/env bash
# check_instrument_numbers.sh on small trees: named ids, numbered cases of a switch on a frame
# count (also one nested in a switch on the instrument), comments, strings and template
# arguments pass; a numbered case on an instrument (also after a nested switch has closed), a pad
# compared with a number, a per-instrument table indexed by a number and a catalogue lookup of a
# number each fail, naming their file and line.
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
echo "check_instrument_numbers: 6 trees as expected"
