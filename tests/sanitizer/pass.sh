#!/usr/bin/env bash
# The sanitizer pass of tests/run.sh: the unit tests (CTest) and the assistant's end-to-end
# tests (tests/e2e) once more, on the build with AddressSanitizer, its leak checker and
# UndefinedBehaviorSanitizer (QUIVERTANE_SANITIZE=address,undefined; test.sh builds it).
# Every report ends the process that meets it, and each is also written to a file of its own
# and shown here, so that a report from a process whose end nobody looks at (a program that a
# test leaves to its exit) fails the pass all the same. The known leaks of outside libraries
# are in lsan.supp, with the reason for each; the tests left out are in left_out.txt, with
# theirs. Uses the run's display, JACK server and folder (QUIVERTANE_TMP).
# Usage: pass.sh SANITIZED-BUILD
set -euo pipefail
ROOT=$(cd "$(dirname "$0")/../.." && pwd)
SBUILD=$(cd "${1:?usage: pass.sh SANITIZED-BUILD}" && pwd)
jobs=${QUIVERTANE_JOBS:-$(nproc)}
here=$ROOT/tests/sanitizer
reports=$QUIVERTANE_TMP/sanitizer-reports
rm -rf "$reports"
mkdir -p "$reports"

# What every sanitized process of the pass runs with. Libraries loaded at run time stay loaded
# (tests/tools/keep_libraries.c): one unloaded before the exit leaves blocks that only it still
# pointed to, reported as leaks of "<unknown module>". Preloaded so, the sanitizer's runtime is
# not the first library, which it would otherwise refuse.
[ -e "$SBUILD/tests/keep_libraries.so" ] || { echo "FAIL: no $SBUILD/tests/keep_libraries.so" >&2; exit 1; }
export LD_PRELOAD=$SBUILD/tests/keep_libraries.so
export ASAN_OPTIONS="log_path=$reports/asan:detect_leaks=1:halt_on_error=1:strict_init_order=1:check_initialization_order=1:verify_asan_link_order=0"
export LSAN_OPTIONS="suppressions=$here/lsan.supp:print_suppressions=0"
export UBSAN_OPTIONS="log_path=$reports/ubsan:print_stacktrace=1:halt_on_error=1"
# The end-to-end tests' own measures of time and memory mean nothing under the sanitizers.
export QUIVERTANE_SANITIZED=1

faults=()
excluded=$(sed -nE 's/^([^#[:space:]][^[:space:]]*).*/\1/p' "$here/left_out.txt" | paste -sd '|')
echo "== CTest under the sanitizers, $jobs at a time${excluded:+ (left out: $excluded)}"
start=$SECONDS
rc=0
LP_NUM_THREADS=0 ctest --test-dir "$SBUILD" --output-on-failure -j"$jobs" --timeout 1200 \
  ${excluded:+-E "^($excluded)\$"} 2>&1 | tee "$QUIVERTANE_TMP/sanitizer-ctest.log" || rc=$?
summary=$(grep -E 'tests passed, [0-9]+ tests? failed out of' "$QUIVERTANE_TMP/sanitizer-ctest.log" | tail -n1 || true)
echo "-- CTest under the sanitizers: ${summary:-no test ran}, $((SECONDS - start)) s"
if [ "$rc" -ne 0 ] || [ -z "$summary" ] || ! grep -q ' 0 tests failed' <<<"$summary"; then
  faults+=("CTest under the sanitizers: ${summary:-no test ran}")
fi
# Under CI nothing may skip, here as in the first pass.
if [ "${CI:-}" = true ] && grep -q '(Skipped)$' "$QUIVERTANE_TMP/sanitizer-ctest.log"; then
  faults+=("CTest under the sanitizers skipped tests under CI")
fi

echo "== the end-to-end tests under the sanitizers"
start=$SECONDS
rc=0
QUIVERTANE_BUILD=$SBUILD setsid -w bash "$here/e2e.sh" || rc=$?
echo "-- the end-to-end tests under the sanitizers: exit status $rc, $((SECONDS - start)) s"
[ "$rc" -eq 0 ] || faults+=("the end-to-end tests under the sanitizers failed (exit status $rc)")

# Every report, wherever it came from, is a fault; those with a frame of our own are named so.
shopt -s nullglob
files=("$reports"/*)
if [ ${#files[@]} -gt 0 ]; then
  ours=0
  for f in "${files[@]}"; do
    echo "-- sanitizer report $(basename "$f"):"
    head -n 60 "$f"
    # Our frames name src/ from the root or from the build folder; the sanitizer's own sources
    # are under a src/ too.
    ! grep -v libsanitizer "$f" | grep -qE "(\.\./|$ROOT/)src/" || ours=$((ours + 1))
  done
  faults+=("${#files[@]} sanitizer reports, $ours of them with a frame in src/")
fi

if [ ${#faults[@]} -gt 0 ]; then
  printf 'FAIL: %s\n' "${faults[@]}" >&2
  exit 1
fi
echo "sanitizer pass: no report"
