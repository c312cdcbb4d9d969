#!/usr/bin/env bash
# Fuzzes the project file reader, the WAV reader and the assistant's messages and tool calls
# with libFuzzer under AddressSanitizer and UndefinedBehaviorSanitizer, each for
# QUIVERTANE_FUZZ_SECONDS (default 60), starting from the seed corpora in tests/fuzz/corpus.
# Built with clang in a build folder of its own (QUIVERTANE_FUZZ_BUILD, default build-fuzz/),
# where, as in the test build, a compiler warning is an error.
source "$(dirname "$0")/lib/stage.sh" fuzz
SECONDS_EACH=${QUIVERTANE_FUZZ_SECONDS:-60}
FB=${QUIVERTANE_FUZZ_BUILD:-$ROOT/build-fuzz}
launcher=()
if command -v ccache >/dev/null 2>&1; then
  launcher=(-DCMAKE_C_COMPILER_LAUNCHER=ccache -DCMAKE_CXX_COMPILER_LAUNCHER=ccache)
fi

# The build prints nothing for minutes (the first time, the whole core with the sanitizers):
# say what it is doing and how long it took.
echo "fuzz: building the three fuzz targets with clang in $FB (its log: $OUT/build.log)"
start=$SECONDS
CC=clang CXX=clang++ cmake -S "$ROOT" -B "$FB" -DCMAKE_BUILD_TYPE=RelWithDebInfo \
  -DQUIVERTANE_FUZZ=ON -DQUIVERTANE_BENCH=OFF -DCMAKE_COMPILE_WARNING_AS_ERROR=ON "${launcher[@]}" \
  >"$OUT/configure.log" 2>&1 || { cat "$OUT/configure.log"; exit 1; }
cmake --build "$FB" -j"${QUIVERTANE_JOBS:-$(nproc)}" --target fuzz_project_reader fuzz_wav_reader fuzz_mcp_messages >"$OUT/build.log" 2>&1 ||
  { tail -50 "$OUT/build.log"; fail "the fuzz build (a compiler warning counts as an error; see tests/warnings.allowed)"; }
echo "fuzz: built in $((SECONDS - start)) s"

for target in project_reader:project wav_reader:wav mcp_messages:mcp; do
  name=${target%%:*}
  seeds=$ROOT/tests/fuzz/corpus/${target##*:}
  work=$OUT/$name
  mkdir -p "$work/corpus" "$work/tmp"
  echo "fuzz: fuzz_$name for ${SECONDS_EACH} s"
  # New inputs go to the scratch corpus; the seeds in the repository stay as they are.
  if ! (cd "$work" && TMPDIR=$work/tmp UBSAN_OPTIONS=print_stacktrace=1 "$FB/tests/fuzz/fuzz_$name" \
      -max_total_time="$SECONDS_EACH" -rss_limit_mb=2048 -timeout=10 -print_final_stats=1 \
      "$work/corpus" "$seeds" >"$work/log" 2>&1); then
    tail -60 "$work/log"
    # The run's folder goes at its end: the input that did it is kept beside the fuzz build.
    mkdir -p "$FB/crashes"
    find "$work" -maxdepth 1 -type f -regex '.*/\(crash\|leak\|timeout\|oom\|slow-unit\)-.*' -exec cp {} "$FB/crashes/" \;
    fail "fuzz_$name found a crash (the input is kept in $FB/crashes)"
  fi
  runs=$(awk '/stat::number_of_executed_units/ {print $2}' "$work/log")
  cov=$(grep -o 'cov: [0-9]*' "$work/log" | tail -1)
  rate=$(awk '/stat::average_exec_per_sec/ {print $2}' "$work/log")
  echo "ok: fuzz_$name ran $runs inputs in ${SECONDS_EACH}s, $rate a second ($cov), no crash, leak or undefined behaviour"
  left=$(find "$work/tmp" -mindepth 1 -maxdepth 1)
  [ -z "$left" ] || fail "fuzz_$name left files in its temporary folder: $left"
done
