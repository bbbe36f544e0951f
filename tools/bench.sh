#!/usr/bin/env bash
# Builds the benchmarks and prints the performance table that
# docs/performance.md explains. Not part of the test run; takes about a
# minute and needs a quiet machine for steady figures (run it twice).
#
#   tools/bench.sh [FLIPS [IDLESECONDS]]              defaults: 1000 flips, 10 s
#   tools/bench.sh --windows [FLIPS [IDLESECONDS]]    defaults: 1000 flips, 10 s
#
# Linux only for the whole-process figures (inotify, /proc). Builds in
# build-bench (Release, benchmarks on, tests off); the raw results stay in
# build-bench/bench-results.
#
# The latency is timed against two floors in the same run, flip by flip:
# vostrel-wake-floor as it is (the least a program woken by inotify can do)
# and with --pass (the calls every pass must make); see docs/performance.md.
#
# --windows cross-builds the helper and the wake-up floor with mingw-w64 in
# build-bench-win and times both under Wine, in one prefix of their own
# (build-bench-win/wineprefix) whose server this script starts and ends;
# the raw results stay in build-bench-win/bench-results. Needs what
# tools/test-windows.sh needs.
set -euo pipefail
cd "$(dirname "$0")/.."

# tools/bench.sh --engine [--windows] [ARGS]: the figures beside a real
# engine instead (bench/engine.py, which takes ARGS; needs darkplaces, xvfb
# and xauth), with the Release helper and floor of build-bench, or with
# --windows those of build-bench-win under Wine in that build's prefix.
if [ "${1:-}" = "--engine" ]; then
  shift
  jobs=$(nproc 2>/dev/null || echo 2)
  if [ "${1:-}" = "--windows" ]; then
    shift
    winbuild=build-bench-win
    toolchain=()
    [ -f "$winbuild/CMakeCache.txt" ] || toolchain=(-DCMAKE_TOOLCHAIN_FILE=cmake/mingw-w64-x86_64.cmake)
    cmake -S . -B "$winbuild" "${toolchain[@]}" \
      -DCMAKE_BUILD_TYPE=Release -DVOSTREL_BUILD_BENCH=ON -DVOSTREL_BUILD_TESTS=OFF >/dev/null
    cmake --build "$winbuild" -j"$jobs" --target vostrel-helper vostrel-wake-floor >/dev/null
    export WINEPREFIX="$PWD/$winbuild/wineprefix" WINEDEBUG=-all LC_ALL=C.UTF-8
    mkdir -p "$WINEPREFIX"
    wineserver -k 2>/dev/null || true
    wineserver -p >/dev/null 2>&1
    trap 'wineserver -k 2>/dev/null || true' EXIT
    WINEDLLOVERRIDES="mscoree,mshtml=" timeout 300 wineboot --init \
      >"$winbuild/wineboot.log" 2>&1 </dev/null
    sleep 5
    python3 bench/engine.py --windows --helper "wine $PWD/$winbuild/vostrel-helper.exe" \
      --floor "wine $PWD/$winbuild/bench/vostrel-wake-floor.exe" "$@"
    exit
  fi
  cmake -S . -B build-bench -DCMAKE_BUILD_TYPE=Release -DVOSTREL_BUILD_BENCH=ON \
    -DVOSTREL_BUILD_TESTS=OFF >/dev/null
  cmake --build build-bench -j"$jobs" --target vostrel-helper vostrel-wake-floor >/dev/null
  python3 bench/engine.py --helper "$PWD/build-bench/vostrel-helper" \
    --floor "$PWD/build-bench/bench/vostrel-wake-floor" "$@"
  exit
fi

windows=0
if [ "${1:-}" = "--windows" ]; then
  windows=1
  shift
fi
flips=${1:-1000}
idle=${2:-10}
build=build-bench
jobs=$(nproc 2>/dev/null || echo 2)

cmake -S . -B "$build" -DCMAKE_BUILD_TYPE=Release -DVOSTREL_BUILD_BENCH=ON -DVOSTREL_BUILD_TESTS=OFF >/dev/null

if [ "$windows" = 1 ]; then
  cmake --build "$build" -j"$jobs" --target vostrel-bench-process >/dev/null
  winbuild=build-bench-win
  toolchain=()
  [ -f "$winbuild/CMakeCache.txt" ] || toolchain=(-DCMAKE_TOOLCHAIN_FILE=cmake/mingw-w64-x86_64.cmake)
  cmake -S . -B "$winbuild" "${toolchain[@]}" \
    -DCMAKE_BUILD_TYPE=Release -DVOSTREL_BUILD_BENCH=ON -DVOSTREL_BUILD_TESTS=OFF >/dev/null
  cmake --build "$winbuild" -j"$jobs" --target vostrel-helper vostrel-wake-floor >/dev/null

  # One server for the whole run, in the foreground of this script so that
  # its CPU time can be read; the prefix's services start once, here.
  export WINEPREFIX="$PWD/$winbuild/wineprefix"
  export WINEDEBUG=-all
  mkdir -p "$WINEPREFIX"
  wineserver -k 2>/dev/null || true
  wineserver -f -p >/dev/null 2>&1 &
  server=$!
  trap 'wineserver -k 2>/dev/null || true; wait "$server" 2>/dev/null || true' EXIT
  WINEDLLOVERRIDES="mscoree,mshtml=" timeout 300 wineboot --init \
    >"$winbuild/wineboot.log" 2>&1 </dev/null
  # The services are still settling for a few seconds after wineboot.
  sleep 5

  # Wine's loader itself rather than Debian's wrapper script, which only
  # picks it and execs it.
  wine=/usr/lib/wine/wine64
  [ -x "$wine" ] || wine=$(command -v wine)
  results=$winbuild/bench-results
  mkdir -p "$results"
  echo "under Wine: trigger latency ($flips flips), then idle cost (3 rounds of 4 x ${idle} s) ..." >&2
  "$build/bench/vostrel-bench-process" --wine "$wine" "$server" \
    "$winbuild/vostrel-helper.exe" "$winbuild/bench/vostrel-wake-floor.exe" \
    "$flips" "$idle" >"$results/process.txt"
  python3 bench/table.py --windows "$results/process.txt"
  exit
fi

cmake --build "$build" -j"$jobs" --target vostrel-helper vostrel-bench vostrel-bench-process vostrel-wake-floor \
  vostrel-bench-lsp >/dev/null

results=$build/bench-results
mkdir -p "$results"
echo "trigger latency ($flips flips, against the wake-up floor and the pass's floor) and idle cost (${idle} s) ..." >&2
"$build/bench/vostrel-bench-process" "$build/vostrel-helper" "$build/bench/vostrel-wake-floor" \
  "$flips" "$idle" >"$results/process.txt"
echo "pass and refresh, five repetitions ..." >&2
"$build/bench/vostrel-bench" --benchmark_repetitions=5 --benchmark_min_time=0.3 \
  --benchmark_out="$results/inprocess.json" --benchmark_out_format=json >"$results/inprocess.txt" 2>&1
python3 bench/table.py "$results/inprocess.json" "$results/process.txt"
# The language server: findings after a change to 10,000 lines (within
# 50 ms) and a hover (within 5 ms), the medians of five repetitions.
echo "language server, five repetitions ..." >&2
"$build/bench/vostrel-bench-lsp" --benchmark_repetitions=5 --benchmark_report_aggregates_only=true \
  >"$results/lsp.txt" 2>&1
grep -E '^Benchmark|_median' "$results/lsp.txt"
