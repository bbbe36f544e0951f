#!/usr/bin/env bash
# Builds the benchmarks and prints the performance table that
# docs/performance.md explains. Not part of the test run; takes about a
# minute and needs a quiet machine for steady figures (run it twice).
#
#   tools/bench.sh [FLIPS [IDLESECONDS]]      defaults: 1000 flips, 10 s
#
# Linux only for the whole-process figures (inotify, /proc). Builds in
# build-bench (Release, benchmarks on, tests off); the raw results stay in
# build-bench/bench-results.
set -euo pipefail
cd "$(dirname "$0")/.."
flips=${1:-1000}
idle=${2:-10}
build=build-bench
jobs=$(nproc 2>/dev/null || echo 2)

cmake -S . -B "$build" -DCMAKE_BUILD_TYPE=Release -DVOSTREL_BUILD_BENCH=ON -DVOSTREL_BUILD_TESTS=OFF >/dev/null
cmake --build "$build" -j"$jobs" --target vostrel-helper vostrel-bench vostrel-bench-process vostrel-wake-floor >/dev/null

results=$build/bench-results
mkdir -p "$results"
echo "trigger latency ($flips flips) and idle cost (${idle} s) ..." >&2
"$build/bench/vostrel-bench-process" "$build/vostrel-helper" "$build/bench/vostrel-wake-floor" \
  "$flips" "$idle" >"$results/process.txt"
echo "pass and refresh, five repetitions ..." >&2
"$build/bench/vostrel-bench" --benchmark_repetitions=5 --benchmark_min_time=0.3 \
  --benchmark_out="$results/inprocess.json" --benchmark_out_format=json >"$results/inprocess.txt" 2>&1
python3 bench/table.py "$results/inprocess.json" "$results/process.txt"
