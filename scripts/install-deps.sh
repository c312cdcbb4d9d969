#!/usr/bin/env bash
# Installs the Debian packages listed in deps/debian-packages.txt that are not installed yet.
# Node.js and npm come from the machine when present (its nodejs may bundle npm); only missing ones are added.
# `--simulate` only prints apt's plan for them (apt-get -s) and changes nothing. Both modes read
# the package database in DPKG_ADMINDIR when set (dpkg's own variable), so a check can ask what
# an install would do on another machine's set of installed packages.
set -euo pipefail
here=$(cd "$(dirname "$0")/.." && pwd)
simulate=0
[ "${1:-}" = --simulate ] && simulate=1
admindir=${DPKG_ADMINDIR:-/var/lib/dpkg}
mapfile -t wanted < <(grep -v '^\s*#' "$here/deps/debian-packages.txt" | sed '/^\s*$/d')
command -v node >/dev/null 2>&1 || wanted+=(nodejs)
command -v npm >/dev/null 2>&1 || wanted+=(npm)
# One query for them all (a query a package costs seconds on a busy machine); a package the
# database does not know gets no line.
declare -A installed=()
while read -r name status; do
  [ "$status" = "install ok installed" ] && installed[$name]=1
done < <(dpkg-query -W -f='${Package} ${Status}\n' "${wanted[@]}" 2>/dev/null || true)
missing=()
for p in "${wanted[@]}"; do
  [ -n "${installed[$p]:-}" ] || missing+=("$p")
done
[ ${#missing[@]} -eq 0 ] && exit 0
if [ $simulate -eq 1 ]; then
  exec apt-get -s -o "Dir::State::status=$admindir/status" install --no-install-recommends "${missing[@]}"
fi

# Another package install may hold apt's or dpkg's lock for a while: wait for it to finish
# (up to five minutes) instead of failing at once.
lock_wait=300
apt_waiting() {
  local deadline=$((SECONDS + lock_wait)) err rc
  err=$(mktemp)
  while :; do
    rc=0
    "$@" 2>"$err" || rc=$?
    if [ $rc -ne 0 ] && grep -qE 'Could not get lock|Unable to (acquire|lock)' "$err" && [ $SECONDS -lt $deadline ]; then
      echo "waiting for another package install to finish ($(grep -m1 -o 'held by .*' "$err" || echo 'lock held'))" >&2
      sleep 5
      continue
    fi
    cat "$err" >&2
    rm -f "$err"
    return $rc
  done
}

echo "installing: ${missing[*]}"
SUDO=""; [ "$(id -u)" -eq 0 ] || SUDO=sudo
apt_waiting $SUDO apt-get update -qq
apt_waiting $SUDO env DEBIAN_FRONTEND=noninteractive apt-get install -y -qq --no-install-recommends "${missing[@]}"
