#!/usr/bin/env bash
# Builds the libFuzzer targets with clang and runs each for SECONDS on a
# corpus made from the repository's scripts and logs.
#
#   tools/fuzz.sh SECONDS        e.g. tools/fuzz.sh 600 for ten minutes each
#
# Inputs that crash or hang a target are kept in build-fuzz/artifacts; the
# corpus each run grows stays in build-fuzz/corpus for the next run.
set -euo pipefail
cd "$(dirname "$0")/.."

if [ $# -ne 1 ] || ! [[ $1 =~ ^[0-9]+$ ]]; then
  echo "usage: tools/fuzz.sh SECONDS" >&2
  exit 2
fi
seconds=$1
targets=(pass log expression template lsp)
root=$(pwd)
build=$root/build-fuzz
. tools/common.sh

cmake --preset fuzz >/dev/null
cmake --build --preset fuzz -j"$jobs" --target "${targets[@]/#/fuzz-}"

python3 fuzz/make_corpus.py "$root" "$build/corpus"
mkdir -p "$build/artifacts" "$build/logs"
# The targets make their temporary directories here; memory is quickest.
if [ -d /dev/shm ] && [ -w /dev/shm ]; then
  export TMPDIR=/dev/shm
fi

failed=()
for target in "${targets[@]}"; do
  log=$build/logs/$target.log
  dict=$root/fuzz/script.dict
  [ "$target" = log ] && dict=$root/fuzz/log.dict
  [ "$target" = lsp ] && dict=$root/fuzz/lsp.dict
  echo "fuzz-$target: $seconds s"
  if "$build/fuzz/fuzz-$target" -max_total_time="$seconds" -timeout=10 -rss_limit_mb=2048 \
      -max_len=4096 -dict="$dict" -print_final_stats=1 -artifact_prefix="$build/artifacts/$target-" \
      "$build/corpus/$target" >"$log" 2>&1; then
    grep -E '^stat::number_of_executed_units|^Done' "$log" | sed 's/^/  /'
  else
    failed+=("$target")
    tail -n 40 "$log"
  fi
done

if [ ${#failed[@]} -gt 0 ]; then
  echo "fuzzing failed: ${failed[*]} (inputs in $build/artifacts)" >&2
  exit 1
fi
echo "fuzzing clean: ${targets[*]}"
