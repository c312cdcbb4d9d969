#!/usr/bin/env bash
# Installs what is missing, builds a release build and starts Quivertane with the demo song.
# Extra arguments (such as --mcp) are passed to the program.
# The first run builds for some minutes; later ones check that build in a fraction of a second:
# cmake configures only when the folder has no build yet or this script's options changed (the
# build tool runs cmake again itself when a CMakeLists.txt changed), and ninja's own check is
# the only one.
set -euo pipefail
here=$(cd "$(dirname "$0")" && pwd)
cd "$here"
./scripts/install-deps.sh >&2
build=build-release
if [ ! -f "$build/build.ninja" ] || [ run.sh -nt "$build/CMakeCache.txt" ]; then
  # A folder that an older run.sh made with Makefiles cannot change its generator in place.
  [ -f "$build/build.ninja" ] || rm -rf "$build/CMakeCache.txt" "$build/CMakeFiles"
  config=(-G Ninja -DCMAKE_BUILD_TYPE=Release -DQUIVERTANE_TESTS=OFF -DQUIVERTANE_BENCH=OFF)
  if command -v ccache >/dev/null 2>&1; then
    config+=(-DCMAKE_C_COMPILER_LAUNCHER=ccache -DCMAKE_CXX_COMPILER_LAUNCHER=ccache)
  fi
  cmake -S . -B "$build" "${config[@]}" >&2
fi
# Ninja's lines when there was nothing to build are left out.
cmake --build "$build" -j"$(nproc)" --target quivertane 2>&1 |
  { grep -v -e '^ninja: no work to do\.$' -e '^\[0/[0-9]*\] Re-checking globbed directories\.\.\.$' || true; } >&2
exec "./$build/quivertane" "$@"
