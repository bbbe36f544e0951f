#!/usr/bin/env bash
# Builds everything with AddressSanitizer and UndefinedBehaviorSanitizer in
# build-sanitize (the sanitize preset) and runs the whole test suite there.
# Any report from any process the tests start fails the run, whether or not
# that test noticed: the preset's test environment sends them all to
# build-sanitize/sanitizer-reports.
set -euo pipefail
cd "$(dirname "$0")/.."
. tools/common.sh

# clang (the preset's compiler): with gcc the UndefinedBehaviorSanitizer
# beside AddressSanitizer ignores log_path and its reports would only reach
# stderr.
cmake --preset sanitize >/dev/null
cmake --build --preset sanitize -j"$jobs"

reports=build-sanitize/sanitizer-reports
rm -rf "$reports"
mkdir -p "$reports"

status=0
ctest --preset sanitize -j"$jobs" || status=$?

if compgen -G "$reports/*" >/dev/null; then
  echo "sanitizer reports:" >&2
  for report in "$reports"/*; do
    echo "== $report" >&2
    cat "$report" >&2
  done
  status=1
fi
exit $status
