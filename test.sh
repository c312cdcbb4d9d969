#!/usr/bin/env bash
# Installs what is missing, builds, and runs every test with tests/run.sh (which says how the
# tests run and which variables choose them). The tests' build is build-test/ (or
# QUIVERTANE_BUILD): RelWithDebInfo, with the release build of the program beside it in
# build-test/release/; in both a compiler warning is an error (the few still to be mended are
# listed in tests/warnings.allowed). A third build, build-test/sanitize/, has AddressSanitizer
# and UndefinedBehaviorSanitizer, for the run's sanitizer pass (tests/sanitizer/pass.sh).
# QUIVERTANE_JOBS sets the build's and the tests' parallelism (default: every processor).
set -euo pipefail
here=$(cd "$(dirname "$0")" && pwd)
cd "$here"
./scripts/install-deps.sh

BUILD=${QUIVERTANE_BUILD:-$here/build-test}
jobs=${QUIVERTANE_JOBS:-$(nproc)}
config=(-DCMAKE_COMPILE_WARNING_AS_ERROR=ON)
if command -v ccache >/dev/null 2>&1; then
  config+=(-DCMAKE_C_COMPILER_LAUNCHER=ccache -DCMAKE_CXX_COMPILER_LAUNCHER=ccache)
fi
# build WHAT FOLDER TARGET CMAKE-ARGS...: configures and builds, and says how long it took.
times=()
build() {
  local what=$1 folder=$2 target=$3 start=$SECONDS
  shift 3
  echo "== $what in $folder"
  cmake -S . -B "$folder" "${config[@]}" "$@" >/dev/null
  if ! cmake --build "$folder" -j"$jobs" ${target:+--target "$target"}; then
    echo "FAIL: $what (a compiler warning counts as an error here; see tests/warnings.allowed)" >&2
    exit 1
  fi
  times+=("$what $((SECONDS - start)) s")
}
build "the test build" "$BUILD" "" -DCMAKE_BUILD_TYPE=RelWithDebInfo
build "the release build" "$BUILD/release" quivertane -DCMAKE_BUILD_TYPE=Release \
  -DQUIVERTANE_TESTS=OFF -DQUIVERTANE_BENCH=OFF
build "the sanitizer build" "$BUILD/sanitize" "" -DCMAKE_BUILD_TYPE=RelWithDebInfo \
  -DQUIVERTANE_SANITIZE=address,undefined -DQUIVERTANE_BENCH=OFF
QUIVERTANE_BUILD_TIMES=$(printf '%s, ' "${times[@]}" | sed 's/, $//')
export QUIVERTANE_BUILD=$BUILD QUIVERTANE_JOBS=$jobs QUIVERTANE_BUILD_TIMES
export QUIVERTANE_SANITIZED_BUILD=$BUILD/sanitize
exec tests/run.sh
