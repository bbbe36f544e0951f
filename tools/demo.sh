#!/usr/bin/env bash
# Builds the helper and the game simulator, then has the simulator run the
# helper beside it on examples/NAME.vsq (demo by default) and play
# examples/NAME.scn: it moves an axis and pulls the trigger, the helper
# answers through the command file. Both run in a fresh directory with a
# Wine prefix of its own, so nothing of yours is touched.
#   tools/demo.sh [NAME]
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
name=${1:-demo}
if [ ! -f "$root/examples/$name.vsq" ] || [ ! -f "$root/examples/$name.scn" ]; then
  echo "demo.sh: no example \"$name\"; there are:" \
    $(cd "$root/examples" && ls *.scn | sed 's/\.scn$//') >&2
  exit 2
fi
jobs=$(nproc 2>/dev/null || echo 2)
cmake -S "$root" -B "$root/build" -DCMAKE_BUILD_TYPE=RelWithDebInfo >/dev/null
cmake --build "$root/build" -j"$jobs" --target vostrel-helper vostrel-sim >/dev/null

work=$(mktemp -d "${TMPDIR:-/tmp}/vostrel-demo.XXXXXX")
trap 'rm -rf "$work"' EXIT
mkdir "$work/prefix"
# Run from the examples, so the steps are named by their own file; the
# helper runs where the command file is.
cd "$root/examples"
"$root/build/tools/sim/vostrel-sim" --helper "$root/build/vostrel-helper" \
  --log "$work/prefix/drive_c/helper.log" --cfg "$work/writescript.cfg" \
  --script "$name.vsq" --scenario "$name.scn"
