#!/usr/bin/env bash
# The end-to-end tests of tests/e2e (the official MCP client, the raw wire, the window's
# gestures that the assistant reads back) on the program of QUIVERTANE_BUILD: the sanitizer
# pass runs them on the sanitized build (pass.sh). A stage of its own, outside tests/scripts/.
# Those tests end the program with a signal, which skips the leak check; so last the program
# runs with the assistant server, answers a few calls and is closed as a user closes it.
source "$(dirname "$0")/../scripts/lib/stage.sh" sanitized-e2e
needs display
files=()
for f in "$ROOT"/tests/e2e/*.test.mjs; do files+=("$(basename "$f")"); done
e2e_test "${files[@]}"

start_mcp_program
wait_for_window
mcp_initialize sanitizer-pass
mcp_call get_project '{}'
mcp_call set_tempo '{"bpm":90}'
mcp_call undo '{}'
close_program  # the leak checker runs at the exit and turns a leak into a failing status
echo "sanitized-e2e: the end-to-end tests and a closed program, nothing reported"
