# A JACK server of a stage's own (own_jack_start), which the stage may kill as a crash would;
# sourced after lib/stage.sh (whose lib/services.sh reads and clears a server's shared memory),
# the stage's exit then stops it and clears its leftovers.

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
