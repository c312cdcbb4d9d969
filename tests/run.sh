#!/usr/bin/env bash
# Runs every test on a build that is there (./test.sh builds, then runs this): the unit tests
# (CTest), then each stage script in tests/scripts/ (outside tools, the real window, fuzzing,
# the MCP client) in a process group of its own, with its time, and a closing summary.
# It starts its own Xvfb and dummy JACK server and stops them on exit, also on failure. Under
# CI (CI=true) a display or sound server that does not start fails the run with its log;
# elsewhere what needs it is skipped and the last line counts the skips. Everything the run
# makes goes to one folder under $TMPDIR (HOME, XDG_RUNTIME_DIR and TMPDIR point into it),
# removed at the end; a process of the run or JACK shared memory left behind fails the run.
#   QUIVERTANE_BUILD   the build (default build-test/)
#   QUIVERTANE_JOBS    CTest's parallelism (default: every processor)
#   QUIVERTANE_CTEST   REGEX: only the CTest tests it matches; "none": no CTest test
#   QUIVERTANE_STAGES  "62 65": only the stage scripts whose names start so; "none": no stage
#   QUIVERTANE_SANITIZED_BUILD  a build with the sanitizers (test.sh sets it): after the
#                      stages, tests/sanitizer/pass.sh runs the unit and end-to-end tests on it
# Under CI every test runs, whatever the filters say.
set -euo pipefail
ROOT=$(cd "$(dirname "$0")/.." && pwd)
cd "$ROOT"
BUILD=$(cd "${QUIVERTANE_BUILD:-$ROOT/build-test}" && pwd)
jobs=${QUIVERTANE_JOBS:-$(nproc)}
ci=""
[ "${CI:-}" = true ] && ci=1
[ -z "$ci" ] || unset QUIVERTANE_CTEST QUIVERTANE_STAGES
ctest_filter=${QUIVERTANE_CTEST:-}
stage_filter=${QUIVERTANE_STAGES:-}

# Hermetic run: no test touches the user's files, temporary folder or running desktop.
W=$(mktemp -d "${TMPDIR:-/tmp}/quivertane-run.XXXXXX")
SERVICES_DIR=$W
source tests/scripts/lib/services.sh
stage_pid=""
cleanup() {
  # A stage runs in a process group of its own: whatever it left running goes with it.
  [ -z "$stage_pid" ] || kill -- -"$stage_pid" 2>/dev/null || true
  stop_jack || true
  stop_display || true
  wait 2>/dev/null || true
  rm -rf "$W"
}
trap cleanup EXIT
trap 'exit 130' INT
trap 'exit 143' TERM
own_environment "$W"
export QUIVERTANE_BUILD=$BUILD QUIVERTANE_ROOT=$ROOT QUIVERTANE_TMP=$W QUIVERTANE_JOBS=$jobs
# The run's marker: every process the run starts inherits it, so none can be left unseen.
export QUIVERTANE_RUN=${W##*/}
# What the stages skipped, one "FILE<TAB>stage|part<TAB>NEED" line each (lib/stage.sh).
export QUIVERTANE_SKIPPED=$W/skipped
: >"$QUIVERTANE_SKIPPED"

servers_down=()  # "a display (...)" for each server that did not start
if ! start_display; then
  service_failed "the display (Xvfb)" "$W/xvfb.log" || exit 1
  servers_down+=("a display (Xvfb did not start)")
fi
if ! start_jack; then
  service_failed "the JACK server" "$W/jackd.log" || exit 1
  servers_down+=("a JACK server (jackd did not start)")
fi

faults=()  # one line for each failure, for the summary
ctest_line="not run (QUIVERTANE_CTEST=none)"
ctest_skipped=()
if [ "$ctest_filter" != none ]; then
  echo "== CTest${ctest_filter:+ (tests matching '$ctest_filter')}, $jobs at a time"
  start=$SECONDS
  rc=0
  # The tests run side by side, so each draws its windows with the software renderer on its own
  # thread, not with a thread per core each: those crowd a busy machine until a window's
  # requested frame comes past its deadline.
  LP_NUM_THREADS=0 ctest --test-dir "$BUILD" --output-on-failure -j"$jobs" --timeout 600 \
    ${ctest_filter:+-R "$ctest_filter"} 2>&1 | tee "$W/ctest.log" || rc=$?
  read -r failed total < <(sed -nE 's/.* tests passed, ([0-9]+) tests? failed out of ([0-9]+).*/\1 \2/p' "$W/ctest.log" | tail -n1) ||
    failed="" total=""
  mapfile -t ctest_skipped < <(sed -nE 's/^[[:space:]]*[0-9]+ - (.*) \(Skipped\)$/\1/p' "$W/ctest.log")
  if [ -z "$total" ]; then
    ctest_line="no test ran, $((SECONDS - start)) s"
    faults+=("CTest ran no test${ctest_filter:+ (nothing matches QUIVERTANE_CTEST='$ctest_filter')}")
  else
    ctest_line="$((total - failed - ${#ctest_skipped[@]})) passed, $failed failed, ${#ctest_skipped[@]} skipped of $total, $((SECONDS - start)) s"
    if [ "$rc" -ne 0 ] || [ "$failed" -ne 0 ]; then
      names=$(awk '/^The following tests FAILED:/ { f = 1; next }
        f && /^[[:space:]]+[0-9]+ - / { sub(/^[[:space:]]+[0-9]+ - /, ""); printf "%s%s", n++ ? ", " : "", $0; next }
        { f = 0 }' "$W/ctest.log")
      faults+=("CTest: $failed of $total tests failed${names:+: $names}")
    fi
    # Under CI nothing may skip, so nothing may read as skipped either.
    [ -z "$ci" ] || [ ${#ctest_skipped[@]} -eq 0 ] || faults+=("CTest skipped ${#ctest_skipped[@]} tests under CI")
  fi
fi

stage_wanted() {  # stage_wanted SCRIPT: whether QUIVERTANE_STAGES selects it
  [ -z "$stage_filter" ] && return 0
  local base p
  base=$(basename "$1")
  for p in $stage_filter; do
    [ "$p" != none ] && [ "${base#"$p"}" != "$base" ] && return 0
  done
  return 1
}
# A stage runs in a process group of its own, so that whatever it leaves running goes with it
# (and counts as its fault). A stage that fails fails the run: its waits are on conditions
# with deadlines, so a failure is a fault to find, not bad luck.
run_stage() {  # run_stage SCRIPT: its exit status
  setsid -w bash "$1" &
  stage_pid=$!
  local rc=0 left
  wait "$stage_pid" || rc=$?
  sleep 0.2
  # (A zombie is no process left running: one whose parent ended waits for init to reap it.)
  left=$(ps -o pid=,stat=,args= -s "$stage_pid" 2>/dev/null | awk '$2 !~ /^Z/' || true)
  if [ -n "$left" ]; then
    echo "FAIL: $(basename "$1") left processes running:" >&2
    echo "$left" >&2
    kill -- -"$stage_pid" 2>/dev/null || true
    [ "$rc" -ne 0 ] || rc=1
  fi
  stage_pid=""
  return "$rc"
}
rows=()  # "FILE RESULT SECONDS" for the summary
declare -A stage_counts=([passed]=0 [skipped]=0 [failed]=0)
parts=0
for stage in tests/scripts/*.sh; do
  [ -e "$stage" ] || continue
  stage_wanted "$stage" || continue
  name=$(basename "$stage")
  echo "== $name"
  start=$SECONDS
  rc=0
  run_stage "$stage" || rc=$?
  took=$((SECONDS - start))
  if [ "$rc" -ne 0 ]; then
    result=failed
    faults+=("$name failed (exit status $rc)")
  elif grep -q "^$name	stage	" "$QUIVERTANE_SKIPPED"; then
    result=skipped
  else
    result=passed
    grep -q "^$name	part	" "$QUIVERTANE_SKIPPED" && { result="passed, in part"; parts=$((parts + 1)); }
  fi
  stage_counts[${result%%,*}]=$((stage_counts[${result%%,*}] + 1))
  echo "-- $name: $result in $took s"
  rows+=("$name|$result|$took")
done
if [ ${#rows[@]} -eq 0 ] && [ "$stage_filter" != none ]; then
  faults+=("no stage ran (nothing matches QUIVERTANE_STAGES='$stage_filter')")
fi

if [ -n "${QUIVERTANE_SANITIZED_BUILD:-}" ]; then
  start=$SECONDS
  rc=0
  bash tests/sanitizer/pass.sh "$QUIVERTANE_SANITIZED_BUILD" || rc=$?
  sanitizer_line="$([ "$rc" -eq 0 ] && echo passed || echo failed) in $((SECONDS - start)) s"
  [ "$rc" -eq 0 ] || faults+=("the sanitizer pass failed (tests/sanitizer/pass.sh)")
fi

# What the run leaves: its servers end first, then nothing of it may be left.
if [ -n "${QUIVERTANE_JACK:-}" ]; then
  stop_jack
  left=$(jack_leftovers)
  [ -z "$left" ] || faults+=("the JACK server left shared memory behind: $(paste -sd ' ' <<<"$left")")
fi
stop_display
left=$(run_leftovers "QUIVERTANE_RUN=$QUIVERTANE_RUN")
if [ -n "$left" ]; then
  faults+=("processes of the run left running: $(paste -sd ';' <<<"$left")")
  for pid in $(awk '{print $1}' <<<"$left"); do kill "$pid" 2>/dev/null || true; done
fi

echo "== summary"
[ -z "${QUIVERTANE_BUILD_TIMES:-}" ] || echo "build: $QUIVERTANE_BUILD_TIMES"
echo "CTest: $ctest_line"
[ ${#ctest_skipped[@]} -eq 0 ] || echo "  skipped: ${ctest_skipped[*]}"
for row in "${rows[@]}"; do
  IFS='|' read -r name result took <<<"$row"
  printf '  %-32s %-16s %5d s\n' "$name" "$result" "$took"
done
if [ "$stage_filter" = none ]; then
  echo "stages: not run (QUIVERTANE_STAGES=none)"
else
  echo "stages: ${#rows[@]} run, ${stage_counts[passed]} passed ($parts of them in part), ${stage_counts[skipped]} skipped, ${stage_counts[failed]} failed"
fi
[ -z "${sanitizer_line:-}" ] || echo "sanitizer pass: $sanitizer_line"
if [ -s "$QUIVERTANE_SKIPPED" ]; then
  echo "skipped for want of a server:"
  sed 's/^/  /; s/\tstage\t/: the whole stage, needs /; s/\tpart\t/: in part, needs /' "$QUIVERTANE_SKIPPED"
fi
filters=""
[ -z "$ctest_filter" ] || filters="QUIVERTANE_CTEST='$ctest_filter'"
[ -z "$stage_filter" ] || filters="${filters:+$filters, }QUIVERTANE_STAGES='$stage_filter'"
echo "filters: ${filters:-none${ci:+ (CI=true: everything runs)}}"

# The last line: failures, else what passed and how much was skipped.
if [ ${#faults[@]} -gt 0 ]; then
  echo "FAIL: $(printf '%s; ' "${faults[@]}" | sed 's/; $//')"
  exit 1
fi
skips=$((stage_counts[skipped] + parts + ${#ctest_skipped[@]}))
passed="all tests passed"
[ -z "$filters" ] || passed="the selected tests passed ($filters)"
if [ "$skips" -gt 0 ]; then
  why=$(printf '%s and ' "${servers_down[@]}" | sed 's/ and $//')
  echo "${passed/all tests/the tests that ran}; $skips skipped (${stage_counts[skipped]} stages, $parts in part, ${#ctest_skipped[@]} CTest tests)${why:+, for want of $why}"
else
  echo "$passed"
fi
