#!/usr/bin/env bash
# Soak: an evening against the helper in SECONDS (default 600). vostrel-soak
# plays the game: flips one after the other as fast as the helper answers,
# makes the log anew every 30 s, saves the script by rename every 45 s
# (10 s and 15 s in a run shorter than three minutes), and
# samples the helper's memory and open files each minute. It prints a table
# and, last, one line:
#   soak: flips N, answered N, lost L, doubled D, reopens R, saves S, rss A->B KB, files C->D
# and exits 1 when anything was lost or doubled, a reopen or a save was not
# followed, or memory or open files grew beyond their bounds.
#
#   bench/soak.sh [--windows] [SECONDS]
#
# Builds vostrel-helper and vostrel-soak in build (configured here when it
# is not yet). With --windows the helper is the Windows build, from
# build-win (the windows preset), run under Wine in build-win/wineprefix
# with a Wine server of its own; needs what tools/test-windows.sh needs.
#
# Bounds: the resident set may grow by 256 KB at most, open files not at
# all (descriptors; for the Windows build its handles and the Wine
# process's descriptors). Both are sampled with the helper idle between
# two flips, the first after 5 s, so that start-up is behind it.
set -euo pipefail
cd "$(dirname "$0")/.."
. tools/common.sh
windows=0
if [ "${1:-}" = "--windows" ]; then
  windows=1
  shift
fi
seconds=${1:-600}
options=(--rss-bound 256 --files-bound 0 --seconds "$seconds")
# A run shorter than three minutes makes the log anew every 10 s and saves
# the script every 15 s, so that a minute still sees every kind of renewal.
if (( seconds < 180 )); then
  options+=(--renew-every 10 --save-every 15)
fi
# However loaded the machine, the run ends within this.
limit=$(( seconds + 300 ))

[ -f build/CMakeCache.txt ] || cmake --preset native >/dev/null
cmake --build --preset native -j"$jobs" --target vostrel-helper vostrel-soak >/dev/null
soak=build/bench/soak/vostrel-soak

if [ "$windows" = 0 ]; then
  exec timeout -k 10 "$limit" "$soak" "${options[@]}" --case build/vostrel-helper
fi

wine_env "$PWD/build-win/wineprefix"
[ -f build-win/CMakeCache.txt ] || cmake --preset windows >/dev/null
cmake --build --preset windows -j"$jobs" --target vostrel-helper vostrel-soak-handles >/dev/null
wine_up
# The process sampled is the helper's own, under Wine's loader itself.
wine=$(wine_loader)
timeout -k 10 "$limit" "$soak" "${options[@]}" --case --wine "$wine" \
  --handles build-win/bench/soak/vostrel-soak-handles.exe build-win/vostrel-helper.exe
