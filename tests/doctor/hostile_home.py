#!/usr/bin/env python3
"""vostrel-doctor on a home folder built to make its search for other Wine
prefixes run away: link loops, a Steam root reached through a link, a 50 MB
libraryfolders.vdf that lists one library 2,000,000 times, a malformed one,
and 30,000 folders in ~/Games. The doctor must end within the time limit,
name the one console log there once, and say that it read only part of the
list and stopped its search early.
"""
import argparse
import os
import shlex
import subprocess
import sys
import tempfile
import time

sys.path.insert(0, os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "e2e"))
import run_case  # noqa: E402

LOG = run_case.usual_text()


def write(path, data):
    os.makedirs(os.path.dirname(path), exist_ok=True)
    with open(path, "wb") as out:
        out.write(data)


def lay_out(home):
    os.makedirs(home)
    os.symlink(".wine-loop", os.path.join(home, ".wine-loop"))
    os.symlink(".wine-b", os.path.join(home, ".wine-a"))
    os.symlink(".wine-a", os.path.join(home, ".wine-b"))
    steam = os.path.join(home, ".local/share/Steam")
    os.makedirs(os.path.join(home, ".steam"))
    os.symlink(steam, os.path.join(home, ".steam/steam"))
    library = os.path.join(home, "library")
    for game in range(1, 6):
        os.makedirs(os.path.join(library, f"steamapps/compatdata/{game}/pfx/drive_c"))
    write(os.path.join(library, "steamapps/compatdata/3/pfx/drive_c/helper.log"), LOG.encode())
    entry = f'\t"path"\t\t"{library}"\n'.encode()
    listing = b'"libraryfolders"\n{\n' + entry * (50_000_000 // len(entry)) + b"}\n"
    write(os.path.join(steam, "steamapps/libraryfolders.vdf"), listing)
    flatpak = os.path.join(home, ".var/app/com.valvesoftware.Steam/.local/share/Steam")
    malformed = b'"libraryfolders"\n{\n"path" "\\\n"0" {{{ "path"\n\x00\xff"1" "/no/such' + b"\\" * 1000 + b'\n"path"'
    write(os.path.join(flatpak, "steamapps/libraryfolders.vdf"), malformed)
    games = os.path.join(home, "Games")
    os.makedirs(games)
    for game in range(30_000):
        os.mkdir(os.path.join(games, f"game{game:05d}"))
    os.symlink(games, os.path.join(games, "loop"))
    os.symlink("Heroic", os.path.join(games, "Heroic"))


def main():
    parser = argparse.ArgumentParser()
    parser.add_argument("--doctor", required=True, help="command that runs the doctor")
    parser.add_argument("--timeout", type=float, default=30.0)
    options = parser.parse_args()
    with tempfile.TemporaryDirectory(prefix="vostrel-hostile-") as top:
        home = os.path.join(top, "home")
        lay_out(home)
        work = os.path.join(top, "work")
        write(os.path.join(work, "readscript.vsq"), b"set #1 1\n")
        env = dict(os.environ, HOME=home, WINEPREFIX=os.path.join(top, "no prefix"), LC_ALL="C.UTF-8")
        env.pop("VOSTREL_LOG", None)
        began = time.monotonic()
        try:
            run = subprocess.run(shlex.split(options.doctor), cwd=work, env=env, capture_output=True,
                                 timeout=options.timeout)
        except subprocess.TimeoutExpired:
            print(f"FAIL: the doctor did not end within {options.timeout} s")
            return 1
        took = time.monotonic() - began
    out = run.stdout.decode("utf-8", "replace")
    failures = []
    found = [line for line in out.splitlines() if line.startswith("note: another Wine prefix holds")]
    if len(found) != 1 or "/library/steamapps/compatdata/3/pfx/drive_c/helper.log" not in found[0]:
        failures.append(f"the one log in the library should be named once, got {found!r}")
    for wanted in ("note: only the first MB of ", "note: the search for other Wine prefixes stopped early"):
        if wanted not in out:
            failures.append(f"no line with {wanted!r}")
    if run.returncode != 1:
        failures.append(f"exit status {run.returncode}, not 1")
    for failure in failures:
        print("FAIL:", failure)
    if failures:
        print(out[-3000:])
    print(f"the doctor took {took:.1f} s")
    return 1 if failures else 0


if __name__ == "__main__":
    sys.exit(main())
