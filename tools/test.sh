#!/usr/bin/env bash
# Builds everything and runs every test.
set -euo pipefail
cd "$(dirname "$0")/.."
jobs=$(nproc 2>/dev/null || echo 2)
# The benchmarks are built too when Google Benchmark is at hand, so they
# keep compiling; they are never run here.
bench=OFF
[ -f /usr/include/benchmark/benchmark.h ] && bench=ON
# The editor tests need the extension's Node packages (skipped without Node).
tools/editors.sh deps
# code-server, for the extension in VS Code's own workbench (skipped without
# Node or ripgrep).
tools/vscode.sh deps
# The playground and its tests need emscripten, Chromium and Node; without
# them both are left out, and this says so.
tools/playground.sh deps
cmake -S . -B build -DCMAKE_BUILD_TYPE=RelWithDebInfo -DVOSTREL_BUILD_BENCH=$bench
cmake --build build -j"$jobs"
ctest --test-dir build --output-on-failure -j"$jobs"
# The VS Code extension, packed for the release package.
tools/editors.sh vsix build/editors
