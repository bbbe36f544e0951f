# Sourced by the scripts in tools/ and bench/: what they all build and run
# with. Each build is a preset of CMakePresets.json; this only says how
# many jobs, and how Wine is brought up.

# Compilers and tests at once: VOSTREL_JOBS, or one a core.
jobs=${VOSTREL_JOBS:-$(nproc 2>/dev/null || echo 2)}

# wine_env PREFIX: the Wine every script runs, with its C: drive in PREFIX
# (made once and reused, so nothing touches ~/.wine). Wine spells file
# names for Linux, and reads the command line, in the locale's character
# set: UTF-8, so that names in any language get through.
wine_env() {
  export WINEPREFIX=$1 WINEDEBUG=-all LC_ALL=C.UTF-8
  mkdir -p "$WINEPREFIX"
}

# wine_up [--foreground]: one server for the whole run, the prefix's
# services started once, here, with their output elsewhere. A wine process
# that starts those services hands them its output pipes, and whoever reads
# its output (ctest) would then wait for them until the server goes away.
# A server left from an earlier run is ended first; this one ends with the
# script. With --foreground the server stays this script's child, in
# wine_server, so that its CPU time can be read.
wine_up() {
  wineserver -k 2>/dev/null || true
  if [ "${1:-}" = --foreground ]; then
    wineserver -f -p >/dev/null 2>&1 &
    wine_server=$!
    trap 'wineserver -k 2>/dev/null || true; wait "$wine_server" 2>/dev/null || true' EXIT
  else
    wineserver -p >/dev/null 2>&1
    trap 'wineserver -k 2>/dev/null || true' EXIT
  fi
  # No Mono or Gecko: a console program needs neither, and their installers
  # would ask on a display there is none of.
  WINEDLLOVERRIDES="mscoree,mshtml=" timeout 300 wineboot --init \
    >"$(dirname "$WINEPREFIX")/wineboot.log" 2>&1 </dev/null
}

# Wine's loader itself rather than Debian's wrapper script, which only
# picks it and execs it: the process measured is then the program's own.
wine_loader() {
  if [ -x /usr/lib/wine/wine64 ]; then
    echo /usr/lib/wine/wine64
  else
    command -v wine64 || command -v wine
  fi
}
