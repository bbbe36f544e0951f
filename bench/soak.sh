#!/usr/bin/env bash
# Soak: the helper beside the simulator with joyadvanced held at 2, so the
# helper runs a pass in every cycle, for a long time. Memory (RSS) and open
# file descriptors of both processes are sampled and must stay flat.
#
#   bench/soak.sh [SECONDS] [BUILD_DIR]     defaults: 600 s, build
#
# Not part of the test run. Builds vostrel-helper and vostrel-sim in
# BUILD_DIR first and prints a table of samples and a verdict.
set -euo pipefail
cd "$(dirname "$0")/.."
duration=${1:-600}
build=${2:-build}
samples=20
interval=$(( duration / samples > 0 ? duration / samples : 1 ))

cmake -S . -B "$build" -DCMAKE_BUILD_TYPE=RelWithDebInfo >/dev/null
cmake --build "$build" -j"$(nproc 2>/dev/null || echo 2)" --target vostrel-helper vostrel-sim >/dev/null
helper=$(pwd)/$build/vostrel-helper
sim=$(pwd)/$build/tools/sim/vostrel-sim

work=$(mktemp -d "${TMPDIR:-/tmp}/vostrel-soak-XXXXXX")
helper_pid= sim_pid=
finish() {
  exec 3>&- 4>&- 2>/dev/null || true
  for pid in $helper_pid $sim_pid; do
    kill "$pid" 2>/dev/null || true
  done
  rm -rf "$work"
}
trap finish EXIT
cd "$work"
export WINEPREFIX=$work/prefix
log=$WINEPREFIX/drive_c/helper.log

# Every statement in every pass: the value set into joyadvaxisx comes back
# through the game's log in the next pass, the slot is reopened in every
# pass, and the goto passes over a line.
cat > soak.vsq <<'SCRIPT'
; soak: every statement in every pass
read #7 sv_soak
cache #8 #1+1
if #8 < 1000
  cache #8 0
endif
set #1 #8
write joyadvaxisz #8
send [#1] is #1, [#7] is #7
open #1 w:soak-slot.txt
1 pass #8
goto done
set #2 -1
:done
send soak pass
SCRIPT

mkdir -p "$(dirname "$log")"
mkfifo sim-steps helper-keys
"$sim" --log "$log" --cfg writescript.cfg joyadvanced=2 sv_soak=5 <sim-steps >sim.out 2>&1 &
sim_pid=$!
exec 4>sim-steps
for _ in $(seq 100); do [ -s "$log" ] && break; sleep 0.1; done
[ -s "$log" ] || { echo "the simulator wrote no console log" >&2; exit 1; }

"$helper" soak.vsq <helper-keys > >(grep -c '^soak pass$' > passes) 2>helper.err &
helper_pid=$!
exec 3>helper-keys

rss() { awk '/^VmRSS:/ { print $2 }' "/proc/$1/status"; }
# A statement holds the file it writes open for a moment, so a single look
# may catch one more: the least of a few looks is what stays open.
fds() {
  local least=1000000 count
  for _ in 1 2 3 4 5; do
    count=$(ls "/proc/$1/fd" | wc -l)
    (( count < least )) && least=$count
  done
  echo "$least"
}

printf '%8s %14s %11s %11s %8s\n' seconds "helper RSS kB" "helper fds" "sim RSS kB" "sim fds"
sim_first_rss= sim_last_rss=
first_rss= first_fds= last_rss= last_fds= max_rss=0 fds_changed=0
for ((t = interval; t <= duration; t += interval)); do
  sleep "$interval"
  kill -0 "$helper_pid" 2>/dev/null || { echo "the helper ended early" >&2; exit 1; }
  h_rss=$(rss "$helper_pid") h_fds=$(fds "$helper_pid") s_rss=$(rss "$sim_pid")
  printf '%8d %14d %11d %11d %8d\n' "$t" "$h_rss" "$h_fds" "$s_rss" "$(fds "$sim_pid")"
  if [ -z "$first_rss" ]; then first_rss=$h_rss first_fds=$h_fds sim_first_rss=$s_rss; fi
  sim_last_rss=$s_rss
  [ "$h_fds" -ne "$first_fds" ] && fds_changed=1
  (( h_rss > max_rss )) && max_rss=$h_rss
  last_rss=$h_rss last_fds=$h_fds
done

printf q >&3
exec 3>&-
for _ in $(seq 100); do kill -0 "$helper_pid" 2>/dev/null || break; sleep 0.1; done
status=0
wait "$helper_pid" || status=$?
helper_pid=
# The simulator shows its variables: the helper's commands reached it.
echo show >&4
echo quit >&4
exec 4>&-
wait "$sim_pid" || true
sim_pid=
sleep 0.2  # let the pass counter see the end of the helper's output
passes=$(cat passes 2>/dev/null || echo 0)

echo
echo "duration: ${duration} s; passes: $passes ($(( passes / duration )) per second); helper exit status: $status"
echo "helper RSS: ${first_rss} kB at the first sample, ${last_rss} kB at the last, ${max_rss} kB at most"
echo "helper fds: ${first_fds} at the first sample, ${last_fds} at the last"
echo "sim RSS: ${sim_first_rss} kB at the first sample, ${sim_last_rss} kB at the last"
echo "the game's variables at the end:"
grep -E 'joyadvaxis[xz]' sim.out | tail -n 2 | sed 's/^/  /'
if [ "$fds_changed" -eq 0 ] && (( max_rss - first_rss <= 256 )); then
  echo "verdict: flat"
else
  echo "verdict: NOT flat" >&2
  exit 1
fi
