#!/usr/bin/env bash
# Builds the helper and the game simulator, then runs them side by side on
# examples/demo.vsq: the simulator moves an axis and pulls the trigger, the
# helper answers through the command file. Ends by itself when standard
# input is not a terminal; at a terminal, space and q work as usual.
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
jobs=$(nproc 2>/dev/null || echo 2)
cmake -S "$root" -B "$root/build" -DCMAKE_BUILD_TYPE=RelWithDebInfo >/dev/null
cmake --build "$root/build" -j"$jobs" --target vostrel-helper vostrel-sim >/dev/null
exec python3 "$root/tools/play.py" --live \
  --helper "$root/build/vostrel-helper" \
  --sim "$root/build/tools/sim/vostrel-sim" \
  --script "$root/examples/${1:-demo}.vsq" \
  --scenario "$root/examples/${1:-demo}.scn"
