#!/usr/bin/env bash
# The install step on a machine where the JACK 2 server is installed but none of the
# development packages that use it are: apt's plan for scripts/install-deps.sh (simulated on a
# copy of this machine's package database without those packages) installs them and removes
# nothing, so the user's jackd2 stays.
source "$(dirname "$0")/lib/stage.sh" install-check

dpkg-query -W -f='${Status}' jackd2 2>/dev/null | grep -q 'install ok installed' ||
  fail "jackd2 is not installed on this machine, so there is nothing to keep"
apt-cache show librtaudio-dev >/dev/null 2>&1 || fail "apt knows no librtaudio-dev (run apt-get update)"

# Everything that needs the JACK headers, and the headers themselves, taken out of the database.
mapfile -t drop < <(apt-cache rdepends --installed --recurse libjack-jackd2-dev libjack-dev 2>/dev/null |
  grep -v '^ ' | grep -v '^Reverse' | sort -u)
rm -rf "$OUT/db"
mkdir -p "$OUT/db/updates" "$OUT/db/info"
awk -v drop="${drop[*]}" 'BEGIN { n = split(drop, a, " "); for (i = 1; i <= n; i++) d[a[i]] = 1; RS = ""; ORS = "\n\n" }
  { p = $0; sub(/^Package: /, "", p); sub(/\n.*/, "", p); if (!(p in d)) print }' /var/lib/dpkg/status >"$OUT/db/status"
DPKG_ADMINDIR=$OUT/db dpkg-query -W librtaudio-dev >/dev/null 2>&1 && fail "the copied database still has librtaudio-dev"

stage_logs=("$OUT/plan.txt")
DPKG_ADMINDIR=$OUT/db "$ROOT/scripts/install-deps.sh" --simulate >"$OUT/plan.txt" 2>&1 ||
  fail "apt found no plan"
grep -q '^Inst librtaudio-dev' "$OUT/plan.txt" || fail "the plan does not install librtaudio-dev"
if grep '^Remv' "$OUT/plan.txt" >&2; then
  fail "the install would remove the packages above"
fi
echo "ok: with jackd2 installed the install adds $(grep -c '^Inst' "$OUT/plan.txt") packages and removes none"
