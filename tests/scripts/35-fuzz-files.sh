#!/usr/bin/env bash
# Fuzzes the project file reader, the WAV reader and the assistant's messages and tool calls
# with libFuzzer under AddressSanitizer and UndefinedBehaviorSanitizer, each for
# QUIVERTANE_FUZZ_SECONDS (default 60), starting from the seed corpora in tests/fuzz/corpus.
# Built with clang in a build folder of its own.
source "$(dirname "$0")/lib/stage.sh" fuzz
SECONDS_EACH=${QUIVERTANE_FUZZ_SECONDS:-60}
FB=${QUIVERTANE_FUZZ_BUILD:-$ROOT/build-fuzz}

CC=clang CXX=clang++ cmake -S "$ROOT" -B "$FB" -DCMAKE_BUILD_TYPE=RelWithDebInfo \
  -DQUIVERTANE_FUZZ=ON -DQUIVERTANE_BENCH=OFF >"$OUT/configure.log" 2>&1 ||
  { cat "$OUT/configure.log"; exit 1; }
cmake --build "$FB" -j"${QUIVERTANE_JOBS:-$(nproc)}" --target fuzz_project_reader fuzz_wav_reader fuzz_mcp_messages >"$OUT/build.log" 2>&1 ||
  { tail -50 "$OUT/build.log"; exit 1; }

for target in project_reader:project wav_reader:wav mcp_messages:mcp; do
  name=${target%%:*}
  seeds=$ROOT/tests/fuzz/corpus/${target##*:}
  work=$OUT/$name
  mkdir -p "$work/corpus"
  # New inputs go to the scratch corpus; the seeds in the repository stay as they are.
  if ! (cd "$work" && UBSAN_OPTIONS=print_stacktrace=1 "$FB/tests/fuzz/fuzz_$name" \
      -max_total_time="$SECONDS_EACH" -rss_limit_mb=2048 -timeout=10 -print_final_stats=1 \
      "$work/corpus" "$seeds" >"$work/log" 2>&1); then
    tail -60 "$work/log"
    echo "FAIL: fuzz_$name found a crash (the input is in $work)"
    exit 1
  fi
  runs=$(awk '/stat::number_of_executed_units/ {print $2}' "$work/log")
  cov=$(grep -o 'cov: [0-9]*' "$work/log" | tail -1)
  rate=$(awk '/stat::average_exec_per_sec/ {print $2}' "$work/log")
  echo "ok: fuzz_$name ran $runs inputs in ${SECONDS_EACH}s, $rate a second ($cov), no crash, leak or undefined behaviour"
done
