#!/usr/bin/env bash
# A song reached through a symbolic link, in the real window with the assistant server on: a
# link in another folder to a song with an audio clip opens with Ctrl+O (its clip file found
# beside the song, not beside the link); a tempo change saved with Ctrl+S reaches the song's
# own file and the link stays a link, with no file of the save left beside it; and a song
# opened through a link to its folder saves as before. The open dialog is a stand-in for
# zenity on PATH that answers with the path the stage wrote for it; the song is read back
# through get_project and from the files.
source "$(dirname "$0")/lib/stage.sh" song-through-link
needs display
source "$ROOT/tests/scripts/lib/pixels.sh"
py="command -p python3"

songs=$OUT/songs
desk=$OUT/desk
mkdir -p "$songs" "$desk" "$OUT/bin"
sox -V1 -n -r 44100 -c 1 -b 16 "$songs/song.audio0.wav" synth 0.5 sine 440 gain -6
printf 'QUIVERTANE\t1\nbpm\t100\ntrack\taudio\t0\t0.8\t0\t0\t0\tVox\nclip\taudio\t2\tsong.audio0.wav\tTake\n' \
  >"$songs/song.quivra"
ln -s ../songs/song.quivra "$desk/alias.quivra"
ln -s "$songs" "$desk/folder"

answer=$OUT/answer
cat >"$OUT/bin/zenity" <<EOF
#!/bin/sh
echo "\$*" >>"$OUT/zenity.log"
cat "$answer"
EOF
chmod +x "$OUT/bin/zenity"

start_mcp_program PATH="$OUT/bin:$PATH"
watch_window
mcp_initialize link-stage
mcp_call get_project '{}'
wait_for 10 "the window drew no frame after the reply" menu_bar_drawn
xdotool mousemove --window "$id" 700 60
xdotool windowfocus "$id" 2>/dev/null || true

# song_is BPM: get_project shows the opened song (the audio track "Vox" with its clip "Take"
# at beat 2) at that tempo.
song_is() {
  mcp_call get_project '{}'
  seen=$reply
  $py - "$reply" "$1" <<'PY'
import json, sys
project = json.loads(json.loads(sys.argv[1])["result"]["content"][0]["text"])
tracks = project["tracks"]
ok = (project["bpm"] == float(sys.argv[2]) and len(tracks) == 1 and tracks[0]["name"] == "Vox"
      and [(c["name"], c["start"]) for c in tracks[0]["clips"]] == [("Take", 2)])
sys.exit(0 if ok else 1)
PY
}
# saved_with BPM: the song's own file holds that tempo.
saved_with() { seen=$(grep -a '^bpm' "$songs/song.quivra" || true); grep -qx "bpm	$1" "$songs/song.quivra"; }
# only NAMES...: the folder holds exactly these names (no temporary file of a save).
only() {
  local folder=$1 got
  shift
  got=$(ls -A "$folder" | sort | tr '\n' ' ')
  [ "$got" = "$(printf '%s\n' "$@" | sort | tr '\n' ' ')" ] || fail "$folder holds: $got"
}

echo "$desk/alias.quivra" >"$answer"
xdotool key ctrl+o
wait_for 10 "the song did not open through the link" song_is 100
mcp_call set_tempo '{"bpm":123}'
xdotool key ctrl+s
wait_for 10 "Ctrl+S did not reach the song's own file" saved_with 123
[ -L "$desk/alias.quivra" ] || fail "the save replaced the link with a file"
[ "$(readlink "$desk/alias.quivra")" = ../songs/song.quivra ] || fail "the link now names $(readlink "$desk/alias.quivra")"
only "$desk" alias.quivra folder
only "$songs" song.quivra song.audio0.wav
[ "$(grep -c . "$OUT/zenity.log")" -eq 1 ] || fail "Ctrl+S asked for a file: $(cat "$OUT/zenity.log")"
echo "ok: opened through a link in another folder, saved with Ctrl+S into the song's own file; the link stays"

# Through a link to the folder, as before; the clip file written by the last save reads back.
mcp_call set_tempo '{"bpm":90}'
echo "$desk/folder/song.quivra" >"$answer"
xdotool key ctrl+o
wait_for 10 "the song did not open through the folder's link" song_is 123
mcp_call set_tempo '{"bpm":140}'
xdotool key ctrl+s
wait_for 10 "Ctrl+S did not save through the folder's link" saved_with 140
[ -L "$desk/folder" ] || fail "the folder's link is gone"
only "$desk" alias.quivra folder
only "$songs" song.quivra song.audio0.wav
echo "ok: opened and saved through a link to its folder"
close_program
