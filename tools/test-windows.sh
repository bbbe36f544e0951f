#!/usr/bin/env bash
# Cross-builds the Windows executables with mingw-w64 and runs every test
# against them under Wine: the unit tests and the same end-to-end cases as
# the native build. Then packs the release ZIP and the installer, and tests
# the installer.
#
# Needs (Debian): g++-mingw-w64-x86-64 wine wine64 cmake python3 googletest;
# nsis for the installer.
set -euo pipefail
cd "$(dirname "$0")/.."
. tools/common.sh
build=build-win

# The prefix the windows preset names: the tests' C: drive. Set up before
# the build too, so nothing touches ~/.wine.
wine_env "$PWD/$build/wineprefix"
# A test that closes the prefix's C:\ opens it again, but one ended from
# outside may not have.
chattr -i "$WINEPREFIX/drive_c" 2>/dev/null || true
# One server for the whole run keeps every test's start short.
wine_up

cmake --preset windows
cmake --build --preset windows -j"$jobs"

# One at a time, and a test that fails run once more (the preset says both):
# every test starts a Wine process, and the end-to-end cases share the
# prefix's C:\helper.log; Wine on a loaded machine now and then holds up its
# console or stamps two quick writes alike, which no program can see past.
# The installer's test waits for the package, below.
ctest --preset windows -LE installer

# Keys at a console: Wine gives a console only to a program started on a
# terminal, so that test runs once more on one that script(1) makes.
console_log="$build/console-keys.log"
console_keys() {
  VOSTREL_CONSOLE_TESTS=1 timeout 120 script -qec \
    "wine $build/tests/vostrel-unit-tests.exe --gtest_filter=Keys.FromTheConsole" \
    /dev/null </dev/null >"$console_log" 2>&1
}
if ! console_keys && ! console_keys; then
  sed 's/\x1b\[[0-9;?]*[A-Za-z]//g' "$console_log"
  echo "Keys.FromTheConsole failed on a terminal" >&2
  exit 1
fi
echo "Keys.FromTheConsole passed on a terminal"

# Wine gives a program started at a terminal a console of its own; the
# terminal outlives it, so it must end at once, without asking for a key.
terminal_end="$build/terminal-end.log"
status=0
timeout 60 script -qec "wine $build/tools/check/vostrel-check.exe" /dev/null \
  </dev/null >"$terminal_end" 2>&1 || status=$?
if [ "$status" -ne 2 ] || grep -q "Press any key" "$terminal_end"; then
  sed 's/\x1b\[[0-9;?]*[A-Za-z]//g' "$terminal_end"
  echo "vostrel-check at a terminal did not end at once with its usage" >&2
  exit 1
fi
echo "vostrel-check at a terminal ended without waiting for a key"

# A console of its own, as a double-click makes: Wine shows one only on a
# display, so those tests (skipped above) run once more on a virtual one.
# The prefix's server, started above with no display, is ended first: it
# would give a new console no window, and a program in it rightly does not
# wait. The tests start one of their own on the virtual display.
if command -v xvfb-run >/dev/null 2>&1; then
  wineserver -k 2>/dev/null || true
  wineserver -w
  xvfb-run -a ctest --preset windows -R '^console\.own\.'
else
  echo "xvfb-run is not installed: no test in a console of its own"
fi

cmake --build --preset windows -j"$jobs" --target package

# The installer the package target made beside the ZIP, installed,
# updated and removed in a prefix of its own.
if command -v makensis >/dev/null 2>&1; then
  ctest --preset windows -L installer
else
  echo "makensis (nsis) is not installed: no installer to test"
fi

# A minute of the evening soak against the Windows build: nothing lost or
# doubled, memory and handles flat (bench/soak.sh). It needs the Linux
# build's vostrel-soak, made in build, and restarts this prefix's server.
# Like every test here, one that fails under Wine gets one more run.
bench/soak.sh --windows 60 || bench/soak.sh --windows 60
