#!/usr/bin/env bash
# The exports on a disk that fills and under kill -9. On a 3 MB file system of its own (tmpfs)
# where an earlier mixdown, MIDI file and stems lie, a longer song's mixdown, its stems and a
# MIDI file into the full disk each fail with "No space left on device" and leave every earlier
# file byte for byte and nothing else in the folder. Then a mixdown exported over and over is
# killed 20 times at random moments: each time the file is the earlier export or the new one,
# whole (compared byte for byte, and read by soxi and sox), and the next export leaves only
# the file itself. Mounting needs root; elsewhere the stage skips, and under CI fails.
source "$(dirname "$0")/lib/stage.sh" export-full-disk
BIN=$BUILD/tests/export_disk
[ -x "$BIN" ] || fail "no $BIN: build the tests"

disk=$OUT/disk
mkdir -p "$disk"
if ! mount -t tmpfs -o size=3m,mode=0755 quivertane-export "$disk" 2>"$OUT/mount.err"; then
  [ "${CI:-}" = true ] && fail "cannot mount a small tmpfs ($(cat "$OUT/mount.err")), and under CI nothing is skipped"
  echo "skip: $STAGE: cannot mount a tmpfs here: $(cat "$OUT/mount.err")"
  skipped+=("a file system of its own (mounting needs root)")
  skipped_all=1
  exit 0
fi
# At the exit (also after a failure) no export may hold the disk, or it would not unmount.
release_disk() {
  local p
  for p in "${stage_pids[@]}"; do kill -9 "$p" 2>/dev/null || true; done
  wait 2>/dev/null || true
  umount "$disk"
}
at_exit=release_disk
export QUIVERTANE_EXPORT_DISK=$disk/full QUIVERTANE_EXPORT_OUT=$OUT
mkdir "$disk/full"

"$BIN" --gtest_filter='ExportStage.AFullDiskLeavesTheEarlierExports' >"$OUT/full.log" 2>&1 ||
  { cat "$OUT/full.log"; fail "exports into the full disk"; }
grep -E '^(disk|filled)' "$OUT/full.log"
echo "ok: a mixdown, its stems and a MIDI file into the full disk fail and leave the earlier exports"

# The kills, in a folder of the stage's own disk (the long song's mixdown alone is larger than
# the small one).
kills=$OUT/kills
mkdir "$kills"
export QUIVERTANE_EXPORT_DISK=$kills
"$BIN" --gtest_filter='ExportStage.References' >"$OUT/refs.log" 2>&1 || { cat "$OUT/refs.log"; fail "references"; }
short_sum=$(md5sum <"$OUT/short.wav")
long_sum=$(md5sum <"$OUT/long.wav")
mix=$kills/mix.wav

# whole FILE: soxi and sox read it as a whole 16-bit stereo file, its header telling its length.
whole() {
  local size data samples
  size=$(stat -c %s "$1")
  data=$(od -An -tu4 -j40 -N4 "$1" | tr -d ' ')
  [ "$data" -eq $((size - 44)) ] || { echo "header says $data data bytes, the file holds $((size - 44))"; return 1; }
  samples=$(soxi -s "$1") || return 1
  [ "$samples" -eq $((data / 4)) ] || { echo "soxi reads $samples frames of $((data / 4))"; return 1; }
  sox "$1" -n stat 2>"$OUT/sox.err" || { cat "$OUT/sox.err"; return 1; }
  ! grep -qi 'warn\|fail' "$OUT/sox.err" || { cat "$OUT/sox.err"; return 1; }
}

"$BIN" --gtest_filter='ExportStage.ExportOnce' >"$OUT/once.log" 2>&1 || { cat "$OUT/once.log"; fail "the earlier export"; }
killed_mid=0 long_seen=0 short_seen=0
for k in $(seq 1 20); do
  "$BIN" --gtest_also_run_disabled_tests --gtest_filter='ExportStage.DISABLED_ExportsUntilKilled' \
    >"$OUT/loop.log" 2>&1 &
  pid=$!
  stage_pids+=("$pid")
  # Once the first export has begun the exports follow one another without a pause: a kill
  # up to about two exports later lands inside one, whatever the machine's load.
  wait_for 30 "the export loop did not start" grep -q '^exporting' "$OUT/loop.log"
  sleep "$(awk -v s="$RANDOM" 'BEGIN { srand(s); printf "%.3f", rand() * 0.6 }')"
  kill -9 "$pid" 2>/dev/null || fail "kill $k: the export loop had ended: $(tail -n 5 "$OUT/loop.log")"
  wait "$pid" 2>/dev/null || true
  sum=$(md5sum <"$mix")
  case $sum in
    "$long_sum") long_seen=$((long_seen + 1)) ;;
    "$short_sum") short_seen=$((short_seen + 1)) ;;
    *) cp "$mix" "$OUT/mixed-$k.wav"; fail "kill $k left a mix.wav that is neither export ($(stat -c %s "$mix") bytes)" ;;
  esac
  why=$(whole "$mix") || fail "kill $k: mix.wav is not whole: $why"
  if compgen -G "$kills/.mix.wav.*.tmp" >/dev/null; then killed_mid=$((killed_mid + 1)); fi
done
[ "$killed_mid" -ge 10 ] || fail "only $killed_mid of 20 kills landed inside an export"
echo "ok: 20 kills, $killed_mid inside an export: the file was the long song's $long_seen times, the short one's $short_seen times, always whole"

"$BIN" --gtest_filter='ExportStage.ExportOnce' >"$OUT/once.log" 2>&1 || { cat "$OUT/once.log"; fail "the export after the kills"; }
left=$(ls -A "$kills" | tr '\n' ' ')
[ "$left" = "mix.wav " ] || fail "after the next export the folder holds: $left"
cmp -s "$mix" "$OUT/short.wav" || fail "the export after the kills is not the short song's"
why=$(whole "$mix") || fail "the export after the kills: $why"
echo "ok: the next export left only mix.wav"
