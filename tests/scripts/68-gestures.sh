#!/usr/bin/env bash
# Pointer gestures in the real window, read back through the official MCP client: a right-click
# during a note drag deletes only that note, and a reorder let go right of the window or below
# it leaves the track order as it was.
source "$(dirname "$0")/lib/stage.sh" gestures
needs display
export QUIVERTANE_BIN=${QUIVERTANE_BIN:-$PROGRAM}
cd "$ROOT/tests/e2e"
[ -d node_modules/@modelcontextprotocol ] || npm ci --no-audit --no-fund --loglevel=error
timeout 300 node --test --test-concurrency=1 gestures.test.mjs || fail "gestures.test.mjs"
