#!/usr/bin/env bash
# Builds the benchmarks and prints the performance table that
# docs/performance.md explains. Not part of the test run; takes about a
# minute and needs a quiet machine for steady figures (run it twice).
#
#   tools/bench.sh [FLIPS [IDLESECONDS]]              defaults: 1000 flips, 10 s
#   tools/bench.sh --windows [FLIPS [IDLESECONDS]]    defaults: 1000 flips, 10 s
#
# Linux only for the whole-process figures (inotify, /proc). Builds in
# build-bench (the bench preset: Release, benchmarks on, tests off); the raw
# results stay in build-bench/bench-results.
#
# The latency is timed against two floors in the same run, flip by flip:
# vostrel-wake-floor as it is (the least a program woken by inotify can do)
# and with --pass (the calls every pass must make); see docs/performance.md.
#
# --windows cross-builds the helper and the wake-up floor with mingw-w64 in
# build-bench-win (the bench-windows preset) and times both under Wine, in one prefix of their own
# (build-bench-win/wineprefix) whose server this script starts and ends;
# the raw results stay in build-bench-win/bench-results. Needs what
# tools/test-windows.sh needs.
set -euo pipefail
cd "$(dirname "$0")/.."
. tools/common.sh

# tools/bench.sh --engine [--windows] [ARGS]: the figures beside a real
# engine instead (bench/engine.py, which takes ARGS; needs darkplaces, xvfb
# and xauth), with the Release helper and floor of build-bench, or with
# --windows those of build-bench-win under Wine in that build's prefix.
engine=0
if [ "${1:-}" = "--engine" ]; then
  engine=1
  shift
fi
windows=0
if [ "${1:-}" = "--windows" ]; then
  windows=1
  shift
fi

# build PRESET TARGET...: that preset's build of those targets, quietly.
build() {
  local preset=$1
  shift
  cmake --preset "$preset" >/dev/null
  cmake --build --preset "$preset" -j"$jobs" --target "$@" >/dev/null
}

# The Windows helper and floor, and a prefix and server of their own.
windows_build() {
  build bench-windows vostrel-helper vostrel-wake-floor
  wine_env "$PWD/build-bench-win/wineprefix"
  wine_up "$@"
  # The services are still settling for a few seconds after wineboot.
  sleep 5
}

if [ "$engine" = 1 ]; then
  if [ "$windows" = 1 ]; then
    windows_build
    # Not exec'd: the server ends when this script does.
    python3 bench/engine.py --windows --helper "wine $PWD/build-bench-win/vostrel-helper.exe" \
      --floor "wine $PWD/build-bench-win/bench/vostrel-wake-floor.exe" "$@"
    exit
  fi
  build bench vostrel-helper vostrel-wake-floor
  exec python3 bench/engine.py --helper "$PWD/build-bench/vostrel-helper" \
    --floor "$PWD/build-bench/bench/vostrel-wake-floor" "$@"
fi

flips=${1:-1000}
idle=${2:-10}

if [ "$windows" = 1 ]; then
  build bench vostrel-bench-process
  # The server in the foreground of this script, so that its CPU time can
  # be read.
  windows_build --foreground
  results=build-bench-win/bench-results
  mkdir -p "$results"
  echo "under Wine: trigger latency ($flips flips), then idle cost (3 rounds of 4 x ${idle} s) ..." >&2
  build-bench/bench/vostrel-bench-process --wine "$(wine_loader)" "$wine_server" \
    build-bench-win/vostrel-helper.exe build-bench-win/bench/vostrel-wake-floor.exe \
    "$flips" "$idle" >"$results/process.txt"
  python3 bench/table.py --windows "$results/process.txt"
  exit
fi

build bench vostrel-helper vostrel-bench vostrel-bench-process vostrel-wake-floor vostrel-bench-lsp

results=build-bench/bench-results
mkdir -p "$results"
echo "trigger latency ($flips flips, against the wake-up floor and the pass's floor) and idle cost (${idle} s) ..." >&2
build-bench/bench/vostrel-bench-process build-bench/vostrel-helper build-bench/bench/vostrel-wake-floor \
  "$flips" "$idle" >"$results/process.txt"
echo "pass and refresh, five repetitions ..." >&2
build-bench/bench/vostrel-bench --benchmark_repetitions=5 --benchmark_min_time=0.3 \
  --benchmark_out="$results/inprocess.json" --benchmark_out_format=json >"$results/inprocess.txt" 2>&1
python3 bench/table.py "$results/inprocess.json" "$results/process.txt"
# The language server: findings after a change to 10,000 lines (within
# 50 ms) and a hover (within 5 ms), the medians of five repetitions.
echo "language server, five repetitions ..." >&2
build-bench/bench/vostrel-bench-lsp --benchmark_repetitions=5 --benchmark_report_aggregates_only=true \
  >"$results/lsp.txt" 2>&1
grep -E '^Benchmark|_median' "$results/lsp.txt"
