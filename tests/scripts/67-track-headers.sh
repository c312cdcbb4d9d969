#!/usr/bin/env bash
# The timeline's header cards in the real window: mute, volume and pan set with the pointer
# and read back through the official MCP client, with the pixels of the lit toggle and the
# volume slider.
source "$(dirname "$0")/lib/stage.sh" track-headers
needs display
e2e_test headers.test.mjs
