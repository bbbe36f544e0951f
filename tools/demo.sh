#!/usr/bin/env bash
# Builds the helper and the game simulator, then has the simulator run the
# helper beside it on examples/NAME.vsq (demo by default) and play
# examples/NAME.scn: it moves an axis and pulls the trigger, the helper
# answers through the command file. Everything they write, the console log
# too (through VOSTREL_LOG), goes into a fresh directory, removed at the end
# unless --keep is given, so nothing of yours is touched.
#   tools/demo.sh [--keep] [NAME]
# With NAME engine, the helper runs examples/demo.vsq beside a real engine,
# Debian's darkplaces, instead of the simulator (tools/demo_engine.py): in a
# window when there is a display.
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
keep=
name=demo
for argument in "$@"; do
  case $argument in
    --keep) keep=1 ;;
    *) name=$argument ;;
  esac
done
if [ "$name" = engine ]; then
  engine=$(command -v darkplaces || echo /usr/games/darkplaces)
  if [ ! -x "$engine" ]; then
    echo "demo.sh: darkplaces is not installed (apt-get install darkplaces)" >&2
    exit 2
  fi
  if [ -z "${DISPLAY:-}${WAYLAND_DISPLAY:-}" ] && ! command -v xvfb-run >/dev/null; then
    echo "demo.sh: no display, and xvfb-run is not installed (apt-get install xvfb xauth)" >&2
    exit 2
  fi
elif [ ! -f "$root/examples/$name.vsq" ] || [ ! -f "$root/examples/$name.scn" ]; then
  echo "demo.sh: no example \"$name\"; there are:" \
    $(cd "$root/examples" && ls *.scn | sed 's/\.scn$//') >&2
  exit 2
fi
. "$root/tools/common.sh"
(cd "$root" && cmake --preset native >/dev/null &&
  cmake --build --preset native -j"$jobs" --target vostrel-helper vostrel-sim >/dev/null)

work=$(mktemp -d "${TMPDIR:-/tmp}/vostrel-demo.XXXXXX")
if [ -n "$keep" ]; then
  trap 'echo; echo "The demo'"'"'s files are kept in $work"' EXIT
else
  trap 'rm -rf "$work"' EXIT
fi
if [ "$name" = engine ]; then
  status=0
  python3 "$root/tools/demo_engine.py" --helper "$root/build/vostrel-helper" \
    --guide "$root/docs/game-setup.md" --script "$root/examples/demo.vsq" \
    --work "$work" || status=$?
  exit $status
fi
export VOSTREL_LOG="$work/helper.log"
# Run from the examples, so the steps are named by their own file; the
# helper runs where the command file is.
cd "$root/examples"
status=0
"$root/build/tools/sim/vostrel-sim" --helper "$root/build/vostrel-helper" \
  --cfg "$work/writescript.cfg" --script "$name.vsq" --scenario "$name.scn" || status=$?
echo
case $status in
  0) cat <<'EOF'
The demo ran as it should. The [game] lines are the simulated game, the
[helper] lines the helper beside it: each pulse flipped the trigger, and
the helper's pass answered it with the lines after it. At the end the
demo pressed q, which ends the helper.
EOF
  ;;
  1) echo "The demo failed: a step of examples/$name.scn did not come about, or the"
     echo "helper ended early (the vostrel-sim line above says which)." ;;
  *) echo "The demo failed: vostrel-sim ended with exit status $status (the line"
     echo "above says why)." ;;
esac
exit $status
