#!/usr/bin/env bash
# Builds everything and runs every test (the native preset).
set -euo pipefail
cd "$(dirname "$0")/.."
. tools/common.sh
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
cmake --preset native -DVOSTREL_BUILD_BENCH=$bench
cmake --build --preset native -j"$jobs"
ctest --preset native -j"$jobs"
# The VS Code extension, packed for the release package.
tools/editors.sh vsix build/editors
