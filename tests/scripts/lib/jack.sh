# What a JACK server leaves in shared memory, and clearing it: for test.sh's server and for a
# stage's own. A stage's own server (own_jack_start) is one that the stage may kill as a crash
# would; sourced after lib/stage.sh, the stage's exit then stops it and clears its leftovers.

# jack_leftovers [NAME]: the registry and semaphores of server NAME (default: $JACK_DEFAULT_SERVER)
# still in shared memory, one line each.
jack_leftovers() {
  local name=${1:-$JACK_DEFAULT_SERVER}
  ls /dev/shm 2>/dev/null | grep -F -- "_${name}_" || true
  # A slot holds "jack-UID:NAME:" while its server is registered.
  if [ -e /dev/shm/jack-shm-registry ] && grep -qaF -- ":$name:" /dev/shm/jack-shm-registry; then
    echo "jack-shm-registry (a slot named $name)"
  fi
}
# The registry (JACK 2) starts with its magic number ("KCAJ" as bytes), its header length at byte 16 (2136 for eight
# slots), then eight slots of 264 bytes from byte 24: the server's PID, then its name.
free_dead_jack_slots() {
  local reg=${1:-/dev/shm/jack-shm-registry} i off pid
  [ -w "$reg" ] && [ "$(head -c4 "$reg")" = KCAJ ] || return 0
  [ "$(od -An -tu4 -j16 -N4 "$reg" | tr -d ' ')" = 2136 ] || return 0
  for i in 0 1 2 3 4 5 6 7; do
    off=$((24 + 264 * i))
    pid=$(od -An -td4 -j"$off" -N4 "$reg" | tr -d ' ')
    [ "$pid" -gt 0 ] && ! kill -0 "$pid" 2>/dev/null || continue
    [ "$(od -An -td4 -j"$off" -N4 "$reg" | tr -d ' ')" = "$pid" ] || continue
    dd if=/dev/zero of="$reg" bs=1 seek="$off" count=264 conv=notrunc status=none
  done
}

own_jack="" own_jack_pid=""
# own_jack_start NAME: a dummy-driver JACK server named NAME, as test.sh starts its own; what
# should use it is started with JACK_DEFAULT_SERVER=$own_jack.
own_jack_start() {
  own_jack=$1
  JACK_DEFAULT_SERVER=$own_jack jackd --no-realtime -d dummy -r 48000 -p 512 >"$OUT/own-jackd.log" 2>&1 &
  own_jack_pid=$!
  stage_logs+=("$OUT/own-jackd.log")
  JACK_DEFAULT_SERVER=$own_jack timeout 15 jack_wait -w -t 10 >/dev/null 2>&1 || fail "the stage's JACK server did not start"
}
# own_jack_lsp ARGS: jack_lsp on the stage's own server.
own_jack_lsp() { JACK_DEFAULT_SERVER=$own_jack jack_lsp "$@" 2>/dev/null; }
# own_jack_kill: kills the stage's server at once, as a crash would, and waits until it is gone.
own_jack_kill() {
  [ -n "$own_jack_pid" ] || return 0
  kill -9 "$own_jack_pid" 2>/dev/null || true
  wait "$own_jack_pid" 2>/dev/null || true
  own_jack_pid=""
}
# own_jack_clear: once nothing uses it any more, stops the stage's server if it still runs and
# removes what it left in shared memory (its registry slot, its semaphores); true when nothing
# is left.
own_jack_clear() {
  [ -n "$own_jack" ] || return 0
  if [ -n "$own_jack_pid" ]; then
    kill "$own_jack_pid" 2>/dev/null || true
    timeout 10 tail --pid="$own_jack_pid" -f /dev/null || kill -9 "$own_jack_pid" 2>/dev/null || true
    wait "$own_jack_pid" 2>/dev/null || true
    own_jack_pid=""
  fi
  free_dead_jack_slots
  local f
  for f in $(ls /dev/shm 2>/dev/null | grep -F -- "_${own_jack}_" || true); do rm -f "/dev/shm/$f"; done
  [ -z "$(jack_leftovers "$own_jack")" ]
}
if declare -F stage_exit >/dev/null; then
  trap 'stage_exit; own_jack_clear || true' EXIT
fi
