#!/usr/bin/env bash
# Pointer gestures in the real window, read back through the official MCP client: a right-click
# during a note drag deletes only that note, and a reorder let go right of the window or below
# it leaves the track order as it was.
source "$(dirname "$0")/lib/stage.sh" gestures
needs display
e2e_test gestures.test.mjs
