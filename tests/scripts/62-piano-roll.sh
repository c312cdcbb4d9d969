#!/usr/bin/env bash
# The piano roll in the real window with the assistant server on: a pen click by pointer read
# back through the official MCP client, and pixels of a note and of a velocity badge.
source "$(dirname "$0")/lib/stage.sh" piano-roll
needs display
e2e_test pianoroll.test.mjs
