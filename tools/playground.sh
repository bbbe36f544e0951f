#!/usr/bin/env bash
# Builds the playground, build/playground/playground.html: the helper's own
# engine and checker compiled to WebAssembly with emscripten, and the page
# around them, in one file that works opened from disk.
#   tools/playground.sh [OUTDIR]   builds it (default build/playground; the
#                                  build itself is in build-playground);
#                                  needs Debian's emscripten, Python 3 and
#                                  npm (the editor's packages, npm ci)
#   tools/playground.sh deps       builds it into build/playground and installs
#                                  the tests' Node packages (npm ci), when
#                                  emscripten, Chromium and Node are there;
#                                  otherwise says so and does nothing
set -euo pipefail
cd "$(dirname "$0")/.."
. tools/common.sh
tests=tests/playground

if [ "${1:-}" = deps ]; then
  for program in em++ chromium node npm; do
    if ! command -v "$program" >/dev/null 2>&1; then
      echo "$program is not installed: no playground, no playground tests"
      # A page built before would be tested as if it were this one.
      rm -f build/playground/playground.html
      exit 0
    fi
  done
  if [ ! "$tests/node_modules/.package-lock.json" -nt "$tests/package-lock.json" ]; then
    # No install scripts: playwright-core would fetch nothing anyway, and
    # the tests use the system's Chromium.
    (cd "$tests" && npm ci --ignore-scripts --no-audit --no-fund)
  fi
  exec "$0" build/playground
fi

out=${1:-build/playground}
if ! command -v em++ >/dev/null 2>&1; then
  echo "emscripten (em++) is not installed: no playground" >&2
  exit 1
fi
# The editor's packages, as the lockfile pins them (no install scripts:
# esbuild's binary comes as a package of its own).
editor=playground/editor
if [ ! "$editor/node_modules/.package-lock.json" -nt "$editor/package-lock.json" ]; then
  if ! command -v npm >/dev/null 2>&1; then
    echo "npm is not installed: it installs the editor's packages (CodeMirror, esbuild)" >&2
    exit 1
  fi
  (cd "$editor" && npm ci --ignore-scripts --no-audit --no-fund)
fi
# Debian's emscripten finds its acorn module only there.
export NODE_PATH=${NODE_PATH:-/usr/share/nodejs}

# CMake builds it with emscripten's toolchain (the playground preset), from
# the lists of sources that the helper and vostrel-check are built from.
cmake --preset playground >/dev/null
cmake --build --preset playground -j"$jobs"
mkdir -p "$out"
cp build-playground/playground/playground.html "$out/playground.html"
echo "built $out/playground.html ($(wc -c <"$out/playground.html") bytes)"
