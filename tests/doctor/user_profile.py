#!/usr/bin/env python3
"""Runs the doctor's VirtualStore cases (those with an --- appdata section)
in a Wine prefix of their own, made for a user named in Cyrillic and with ü,
so that %LOCALAPPDATA% is C:\\users\\Jürgen Ясно\\AppData\\Local: the doctor
must find the copies there as it finds them for an ASCII name. Windows
build only.
"""
import argparse
import glob
import os
import subprocess
import sys
import tempfile

sys.path.insert(0, os.path.dirname(__file__))
import run_doctor  # noqa: E402
sys.path.insert(0, os.path.join(os.path.dirname(__file__), "..", "e2e"))
import run_case  # noqa: E402

USER = "Jürgen Ясно"


def make_prefix(prefix):
    env = dict(os.environ, WINEPREFIX=prefix, WINEDEBUG="-all", USER=USER, LOGNAME=USER,
               WINEDLLOVERRIDES="mscoree,mshtml=")
    # A server of the prefix's own, its output elsewhere, so that Wine's
    # services hold no pipe of the test's.
    subprocess.run(["wineserver", "-p"], env=env, stdout=subprocess.DEVNULL,
                   stderr=subprocess.DEVNULL, timeout=60)
    subprocess.run(["wineboot", "--init"], env=env, stdin=subprocess.DEVNULL,
                   stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL, timeout=240, check=True)
    users = os.path.join(prefix, "drive_c", "users")
    if USER not in os.listdir(users):
        raise SystemExit(f"wineboot made no folder for {USER} in {users}: {os.listdir(users)}")
    return env


def main():
    parser = argparse.ArgumentParser()
    parser.add_argument("--doctor", required=True, help="command that runs vostrel-doctor.exe")
    parser.add_argument("--cases", required=True, help="the doctor's case folder")
    options = parser.parse_args()
    cases = [path for path in sorted(glob.glob(os.path.join(options.cases, "*.case")))
             if "\n--- appdata " in open(path, encoding="latin-1").read()]
    failures = []
    with tempfile.TemporaryDirectory(prefix="vostrel-user-profile-") as top:
        prefix = os.path.join(top, "prefix")
        env = make_prefix(prefix)
        try:
            os.environ.update(WINEPREFIX=prefix, USER=USER)
            for path in cases:
                with open(path, encoding="latin-1") as f:
                    sections = run_case.parse_case(f.read())
                for failure in run_doctor.run_sections(sections, options.doctor, True, prefix):
                    failures.append(f"{os.path.basename(path)}: {failure}")
        finally:
            subprocess.run(["wineserver", "-k"], env=env, timeout=60)
    for failure in failures:
        print("FAIL:", failure)
    print(f"{len(cases)} cases in a prefix for {USER}")
    return 1 if failures or not cases else 0


if __name__ == "__main__":
    sys.exit(main())
