#!/usr/bin/env bash
# The piano roll in the real window with the assistant server on: a pen click by pointer read
# back through the official MCP client, and pixels of a note and of a velocity badge.
set -euo pipefail
root=${QUIVERTANE_ROOT:-$(cd "$(dirname "$0")/../.." && pwd)}
export QUIVERTANE_BIN=${QUIVERTANE_BIN:-${QUIVERTANE_BUILD:-$root/build}/quivertane}
[ -n "${DISPLAY:-}" ] || { echo "piano roll: needs the test display" >&2; exit 1; }
cd "$root/tests/e2e"
[ -d node_modules/@modelcontextprotocol ] || npm ci --no-audit --no-fund --loglevel=error
timeout 300 node --test --test-concurrency=1 pianoroll.test.mjs
