#!/usr/bin/env bash
# The assistant server against the real program under the test display: raw wire bytes, then
# the official MCP client (pinned in tests/e2e/package-lock.json), with the latency figure.
# Runs on Node.js 18 (Debian 12's) and later: one test file per run of node's test runner, in
# turn, so that no two copies of the program share the display.
source "$(dirname "$0")/lib/stage.sh" mcp-client
needs display
e2e_test wire.test.mjs client.test.mjs
