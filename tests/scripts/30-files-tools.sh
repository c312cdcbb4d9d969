#!/usr/bin/env bash
# Our files read by outside tools, and outside tools' files read by us: soxi and sox on our
# 16-bit and float WAV files; WAV fixtures that sox makes (8-32 bit integer, float, 1-3
# channels, 22.05-48 kHz, extensible headers) read by our reader and compared with sox's own
# decode; the demo song's MIDI file read by mido and rendered by timidity.
source "$(dirname "$0")/lib/stage.sh" files-tools
BIN=$BUILD/tests/files_outside_tools
export QUIVERTANE_FILES_STAGE=$OUT
PY=/usr/bin/python3

"$BIN" --gtest_filter='OutsideTools.WriteFiles' >"$OUT/write.log" 2>&1 || { cat "$OUT/write.log"; exit 1; }

expect() {  # expect WHAT GOT WANT
  if [ "$2" != "$3" ]; then
    echo "FAIL: $1: got '$2', want '$3'"
    exit 1
  fi
}
expect "export channels" "$(soxi -c "$OUT/stereo16.wav")" 2
expect "export rate" "$(soxi -r "$OUT/stereo16.wav")" 44100
expect "export bits" "$(soxi -b "$OUT/stereo16.wav")" 16
expect "export encoding" "$(soxi -e "$OUT/stereo16.wav")" "Signed Integer PCM"
expect "export length" "$(soxi -s "$OUT/stereo16.wav")" 44100
# sox warns that a float file has no "fact" chunk; the header is the one our format fixes.
expect "clip channels" "$(soxi -c "$OUT/clip.audio0.wav" 2>/dev/null)" 1
expect "clip rate" "$(soxi -r "$OUT/clip.audio0.wav" 2>/dev/null)" 48000
expect "clip bits" "$(soxi -b "$OUT/clip.audio0.wav" 2>/dev/null)" 32
expect "clip encoding" "$(soxi -e "$OUT/clip.audio0.wav" 2>/dev/null)" "Floating Point PCM"
expect "clip length" "$(soxi -s "$OUT/clip.audio0.wav" 2>/dev/null)" 12345
# sox decodes the tone with the amplitude we wrote (0.5 of full scale, within 16-bit steps).
peak=$(sox "$OUT/stereo16.wav" -n stat 2>&1 | awk -F: '/Maximum amplitude/ {gsub(/ /, "", $2); print $2}')
$PY -c "import sys; v=float('$peak'); sys.exit(0 if abs(v-0.5) < 0.001 else 1)" || { echo "FAIL: peak $peak"; exit 1; }
echo "ok: soxi and sox read our 16-bit export and float clip file"

# Fixtures: name, rate, channels, bits, encoding.
: >"$OUT/fixtures.txt"
while read -r name rate ch bits enc; do
  tones="sine 330"
  [ "$ch" -ge 2 ] && tones="$tones sine 550"
  [ "$ch" -ge 3 ] && tones="$tones sine 770"
  # shellcheck disable=SC2086
  sox -V1 -n -r "$rate" -c "$ch" -b "$bits" -e "$enc" "$OUT/$name.wav" synth 0.2 $tones gain -4
  # sox's own decode, mixed to one channel, as raw floats.
  sox -V1 "$OUT/$name.wav" -t f32 -c 1 "$OUT/$name.f32"
  echo "$name $rate" >>"$OUT/fixtures.txt"
  expect "$name channels" "$(soxi -c "$OUT/$name.wav")" "$ch"
done <<'LIST'
u8_mono_22k 22050 1 8 unsigned-integer
s16_stereo_44k 44100 2 16 signed-integer
s16_three_48k 48000 3 16 signed-integer
s24_stereo_48k 48000 2 24 signed-integer
s24_mono_22k 22050 1 24 signed-integer
s32_mono_44k 44100 1 32 signed-integer
s32_three_22k 22050 3 32 signed-integer
f32_stereo_48k 48000 2 32 floating-point
f32_mono_44k 44100 1 32 floating-point
LIST
# At least one fixture must carry the extensible header (format tag FFFE).
ext=0
for f in "$OUT"/*.wav; do
  tag=$(od -An -tx2 -j20 -N2 "$f" | tr -d ' ')
  [ "$tag" = fffe ] && ext=$((ext + 1))
done
[ "$ext" -ge 2 ] || { echo "FAIL: sox wrote only $ext extensible fixtures"; exit 1; }
"$BIN" --gtest_filter='OutsideTools.ReadSoxFixtures' >"$OUT/read.log" 2>&1 || { cat "$OUT/read.log"; exit 1; }
echo "ok: our reader matches sox on $(wc -l <"$OUT/fixtures.txt") fixtures ($ext with extensible headers)"

$PY - "$OUT/demo.mid" <<'PYEOF'
import sys
import mido
m = mido.MidiFile(sys.argv[1])
assert m.type == 1, m.type
assert m.ticks_per_beat == 480, m.ticks_per_beat
assert len(m.tracks) == 4, len(m.tracks)
tempos = [msg.tempo for msg in m.tracks[0] if msg.type == "set_tempo"]
assert tempos == [600000], tempos
want = [("Grand Piano", 0, 12), ("Synth Bass", 1, 8), ("Reggaeton Kit", 2, 64)]
for track, (name, channel, notes) in zip(m.tracks[1:], want):
    names = [msg.name for msg in track if msg.type == "track_name"]
    assert names == [name], names
    ons = [msg for msg in track if msg.type == "note_on" and msg.velocity > 0]
    offs = [msg for msg in track if msg.type == "note_off"]
    assert len(ons) == notes and len(offs) == notes, (name, len(ons), len(offs))
    assert {msg.channel for msg in ons + offs} == {channel}, name
print("ok: mido reads the demo MIDI file: type 1, 480 ticks, 100 BPM, three note tracks")
PYEOF

timidity -c /etc/timidity/timgm6mb.cfg -Ow -o "$OUT/demo-timidity.wav" "$OUT/demo.mid" >"$OUT/timidity.log" 2>&1 ||
  { cat "$OUT/timidity.log"; exit 1; }
secs=$(soxi -D "$OUT/demo-timidity.wav")
$PY -c "import sys; sys.exit(0 if float('$secs') > 9 else 1)" || { echo "FAIL: timidity rendered $secs s"; exit 1; }
echo "ok: timidity renders the demo MIDI file ($secs s)"
