#!/usr/bin/env bash
# Builds the playground, build/playground/playground.html: the helper's own
# engine and checker compiled to WebAssembly with emscripten, and the page
# around them, in one file that works opened from disk.
#   tools/playground.sh [OUTDIR]   builds it (default build/playground);
#                                  needs Debian's emscripten and Python 3
#   tools/playground.sh deps       builds it into build/playground and installs
#                                  the tests' Node packages (npm ci), when
#                                  emscripten, Chromium and Node are there;
#                                  otherwise says so and does nothing
set -euo pipefail
cd "$(dirname "$0")/.."
jobs=${VOSTREL_JOBS:-6}
tests=tests/playground

if [ "${1:-}" = deps ]; then
  for program in em++ chromium node npm; do
    if ! command -v "$program" >/dev/null 2>&1; then
      echo "$program is not installed: no playground, no playground tests"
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
# Debian's emscripten finds its acorn module only there.
export NODE_PATH=${NODE_PATH:-/usr/share/nodejs}

# The engine, the game link, the text support and the checker, as the helper
# and vostrel-check build them. Of platform/, the POSIX files where they fit
# (files: the memory file system serves them as it is; console), and the
# browser's own where they do not: no terminal, and no watch that waits.
sources=(
  text/apstring.cpp text/scan.cpp text/console.cpp
  link/variables.cpp link/linereader.cpp link/consolelog.cpp link/read.cpp
  engine/syntax.cpp engine/reader.cpp engine/dispatch.cpp engine/arith.cpp engine/output.cpp
  engine/slots.cpp engine/control.cpp engine/loop.cpp engine/cli.cpp
  tools/check/checker.cpp tools/check/pieces.cpp tools/check/lines.cpp tools/check/outline.cpp
  tools/check/whole.cpp tools/check/report.cpp
  platform/console_posix.cpp platform/files_posix.cpp
  platform/logplace.cpp platform/logplace_posix.cpp
  platform/keyboard_browser.cpp platform/watch_browser.cpp platform/namewatch_posix.cpp
  playground/engine.cpp
)
exports=_vostrel_start,_vostrel_cycle,_vostrel_waiting_for,_vostrel_exit_status,_vostrel_console_data,_vostrel_console_size,_vostrel_console_clear,_vostrel_trace_data,_vostrel_trace_size,_vostrel_trace_clear,_vostrel_value,_vostrel_name,_vostrel_slots,_vostrel_log_path,_vostrel_command_file,_vostrel_check,_vostrel_fresh_name,_vostrel_listing_pattern,_vostrel_find_listing,_malloc,_free
version=$(sed -n 's/^project(vostrel-helper VERSION \([0-9.]*\).*/\1/p' CMakeLists.txt)
flags=(-std=c++20 -O2 -Wall -Wextra -I. -DVOSTREL_VERSION="\"$version\"")

mkdir -p "$out/obj"
# An object is made again when its source or any header is newer.
newest_header=$(ls -t engine/*.h link/*.h text/*.h platform/*.h tools/check/*.h | head -1)
printf '%s\n' "${sources[@]}" | xargs -P "$jobs" -I{} sh -c '
  out=$1 header=$2 source=$3; shift 3
  object="$out/obj/$(echo "$source" | tr / _).o"
  if [ ! -f "$object" ] || [ "$source" -nt "$object" ] || [ "$header" -nt "$object" ]; then
    em++ "$@" -c "$source" -o "$object"
  fi' sh "$out" "$newest_header" {} "${flags[@]}"
objects=()
for s in "${sources[@]}"; do objects+=("$out/obj/$(echo "$s" | tr / _).o"); done
em++ "${objects[@]}" -O2 -o "$out/engine.js" \
  -sMODULARIZE=1 -sEXPORT_NAME=VostrelEngine -sENVIRONMENT=web,node \
  -sALLOW_MEMORY_GROWTH=1 -sEXIT_RUNTIME=0 --no-entry \
  -sEXPORTED_FUNCTIONS="$exports" \
  -sEXPORTED_RUNTIME_METHODS=FS,UTF8ToString,stringToUTF8,lengthBytesUTF8
python3 playground/assemble.py "$out/engine.js" "$out/engine.wasm" "$out/playground.html"
echo "built $out/playground.html ($(wc -c <"$out/playground.html") bytes)"
