#!/usr/bin/env bash
# Installs what is missing, builds a release build and starts Quivertane with the demo song.
# Extra arguments (such as --mcp) are passed to the program.
set -euo pipefail
here=$(cd "$(dirname "$0")" && pwd)
cd "$here"
./scripts/install-deps.sh >&2
cmake -S . -B build-release -DCMAKE_BUILD_TYPE=Release -DQUIVERTANE_TESTS=OFF -DQUIVERTANE_BENCH=OFF >&2
cmake --build build-release -j"$(nproc)" >&2
exec ./build-release/quivertane "$@"
