# The test display (Xvfb) and the dummy-driver JACK server: started by tests/run.sh for a whole
# run, or by a stage run alone for itself (lib/stage.sh), and stopped by whoever started them,
# the programs first, then the sound server, so that it gives back its slot in JACK's shared
# memory. Functions only; the caller sets SERVICES_DIR, a folder of its own for their logs.
# start_display and start_jack return 1 when the server did not come up (its log says why).

xvfb_pid="" jackd_pid="" display_number=""

# own_environment DIR: a run of its own in DIR: HOME, XDG_RUNTIME_DIR and TMPDIR in it, and
# nothing of the caller's desktop or sound server. Compiler caches stay where they are.
own_environment() {
  if [ -z "${CCACHE_DIR:-}" ] && command -v ccache >/dev/null 2>&1; then
    CCACHE_DIR=$(ccache -k cache_dir 2>/dev/null || true)
    [ -z "$CCACHE_DIR" ] || export CCACHE_DIR
  fi
  mkdir -m700 "$1/rt"
  mkdir "$1/home" "$1/tmp"
  unset DISPLAY XAUTHORITY JACK_DEFAULT_SERVER QUIVERTANE_JACK QUIVERTANE_JACK_LOG PULSE_SERVER
  export HOME=$1/home XDG_RUNTIME_DIR=$1/rt TMPDIR=$1/tmp MESA_SHADER_CACHE_DISABLE=true
}

# start_display: an Xvfb of our own; exports DISPLAY. Xvfb picks a free number and reports it,
# so two runs on one machine never share a display. -noreset: by default the server resets
# when its last client leaves, and a program that connects during the reset (the next
# stage's, started at once) finds no display.
start_display() {
  local log=$SERVICES_DIR/xvfb.log number="" _
  unset DISPLAY
  Xvfb -displayfd 3 -screen 0 1600x1000x24 -nolisten tcp -noreset 3>"$SERVICES_DIR/display" >"$log" 2>&1 &
  xvfb_pid=$!
  for _ in $(seq 100); do
    number=$(head -n1 "$SERVICES_DIR/display" 2>/dev/null || true)
    [ -n "$number" ] && break
    kill -0 "$xvfb_pid" 2>/dev/null || break
    sleep 0.1
  done
  if [ -n "$number" ] && DISPLAY=":$number" timeout 10 sh -c 'until xwininfo -root >/dev/null 2>&1; do sleep 0.1; done'; then
    display_number=$number
    export DISPLAY=":$number"
    return 0
  fi
  stop_display
  return 1
}

# stop_display: ends our Xvfb. One that had to be killed hard leaves its lock file and socket
# in /tmp: they go too, but only while the lock still names our server (a new one may have
# taken the number since).
stop_display() {
  [ -n "$xvfb_pid" ] || return 0
  local pid=$xvfb_pid lock=/tmp/.X$display_number-lock
  xvfb_pid=""
  kill "$pid" 2>/dev/null || true
  timeout 10 tail --pid="$pid" -f /dev/null || kill -9 "$pid" 2>/dev/null || true
  wait "$pid" 2>/dev/null || true
  if [ -n "$display_number" ] && [ "$({ tr -d ' \n' <"$lock"; } 2>/dev/null)" = "$pid" ]; then
    rm -f "$lock" "/tmp/.X11-unix/X$display_number"
  fi
  display_number=""
}

# start_jack: a JACK server with the dummy driver (sound and MIDI without hardware); exports
# JACK_DEFAULT_SERVER, QUIVERTANE_JACK=1 and QUIVERTANE_JACK_LOG (shown with a failing stage's
# logs). It is named after our display, which no other live run has: a run that was killed
# hard leaves its server's slot under a name the next run on that display reuses, and JACK
# takes back a dead server's slot only under its own name.
start_jack() {
  local log=$SERVICES_DIR/jackd.log deadline=$((SECONDS + 15))
  export JACK_DEFAULT_SERVER="quivertane-test-${display_number:-p$$}"
  unset QUIVERTANE_JACK QUIVERTANE_JACK_LOG
  # JACK's registry in shared memory has eight server slots, and a server that was killed hard
  # keeps its slot. With no JACK server running at all, every entry is stale: clear them.
  # Otherwise clear the slots of servers whose process is gone.
  if ! pgrep -x jackd >/dev/null 2>&1 && ! pgrep -x jackdbus >/dev/null 2>&1; then
    rm -f /dev/shm/jack-shm-registry /dev/shm/jack_sem.* 2>/dev/null || true
  else
    free_dead_jack_slots
  fi
  jackd --no-realtime -d dummy -r 48000 -p 512 >"$log" 2>&1 &
  jackd_pid=$!
  until [ "$(jack_wait -c 2>/dev/null)" = running ]; do
    if ! kill -0 "$jackd_pid" 2>/dev/null || [ $SECONDS -ge $deadline ]; then
      stop_jack
      return 1
    fi
    sleep 0.1
  done
  export QUIVERTANE_JACK=1 QUIVERTANE_JACK_LOG=$log
}

# stop_jack: ends the JACK server once its clients have left: one stopped under a connected
# client dies on a broken pipe and keeps its registry slot (after eight of those no server
# starts at all).
stop_jack() {
  [ -n "$jackd_pid" ] || return 0
  local pid=$jackd_pid
  jackd_pid=""
  if kill -0 "$pid" 2>/dev/null; then
    timeout 10 sh -c 'while jack_lsp 2>/dev/null | grep -qv "^system:"; do sleep 0.1; done' ||
      echo "warning: clients still on the JACK server: $(jack_lsp 2>&1 | grep -v '^system:' | tr '\n' ' ')" >&2
  fi
  kill "$pid" 2>/dev/null || true
  timeout 10 tail --pid="$pid" -f /dev/null || kill -9 "$pid" 2>/dev/null || true
  wait "$pid" 2>/dev/null || true
  unset QUIVERTANE_JACK QUIVERTANE_JACK_LOG
}

# jack_leftovers [NAME]: the registry slot and semaphores of server NAME (default: this run's,
# $JACK_DEFAULT_SERVER) left in shared memory, one line each.
jack_leftovers() {
  local name=${1:-$JACK_DEFAULT_SERVER}
  ls /dev/shm 2>/dev/null | grep -F -- "_${name}_" || true
  # A slot holds "jack-UID:NAME:" while its server is registered.
  if [ -e /dev/shm/jack-shm-registry ] && grep -qaF -- ":$name:" /dev/shm/jack-shm-registry; then
    echo "jack-shm-registry (a slot named $name)"
  fi
}

# The registry (JACK 2) starts with its magic number ("KCAJ" as bytes), its header length at
# byte 16 (2136 for eight slots), then eight slots of 264 bytes from byte 24: the server's PID,
# then its name.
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

# service_failed WHAT LOG: a server that did not start. Under CI (CI=true) it is a failure,
# reported with the server's whole log (the reason is at its top), and the function returns 1;
# elsewhere a warning with the log, and what needs the server is skipped.
service_failed() {
  if [ "${CI:-}" = true ]; then
    echo "$1 did not start; its log:" >&2
    cat "$2" >&2 || true
    echo "FAIL: $1 did not start, and under CI nothing is skipped" >&2
    return 1
  fi
  echo "warning: $1 did not start; what needs it is skipped. Its log:" >&2
  tail -n 20 "$2" >&2 || true
}

# run_leftovers NAME=VALUE: the processes other than this shell whose environment holds that
# entry (a run's marker, which every process it starts inherits), one "PID command" a line.
run_leftovers() {
  local d pid entry env
  for d in /proc/[0-9]*; do
    pid=${d#/proc/}
    [ "$pid" = $$ ] || [ "$pid" = "$BASHPID" ] && continue
    { mapfile -d '' env <"$d/environ"; } 2>/dev/null || continue
    for entry in "${env[@]}"; do
      if [ "$entry" = "$1" ]; then
        echo "$pid $(tr '\0' ' ' <"$d/cmdline" 2>/dev/null)"
        break
      fi
    done
  done
}
