#!/usr/bin/env bash
# The assistant server against the real program under the test display: raw wire bytes, then
# the official MCP client (pinned in tests/e2e/package-lock.json), with the latency figure.
set -euo pipefail
root=${QUIVERTANE_ROOT:-$(cd "$(dirname "$0")/../.." && pwd)}
export QUIVERTANE_BIN=${QUIVERTANE_BIN:-${QUIVERTANE_BUILD:-$root/build}/quivertane}
cd "$root/tests/e2e"
npm ci --no-audit --no-fund --loglevel=error
timeout 600 node --test --test-concurrency=1 wire.test.mjs client.test.mjs
