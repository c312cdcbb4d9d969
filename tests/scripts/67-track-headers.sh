#!/usr/bin/env bash
# The timeline's header cards in the real window: mute, volume and pan set with the pointer
# and read back through the official MCP client, with the pixels of the lit toggle and the
# volume slider.
source "$(dirname "$0")/lib/stage.sh" track-headers
needs display
export QUIVERTANE_BIN=${QUIVERTANE_BIN:-$PROGRAM}
cd "$ROOT/tests/e2e"
[ -d node_modules/@modelcontextprotocol ] || npm ci --no-audit --no-fund --loglevel=error
timeout 300 node --test --test-concurrency=1 headers.test.mjs || fail "headers.test.mjs"
