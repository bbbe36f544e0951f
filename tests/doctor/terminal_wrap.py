#!/usr/bin/env python3
"""Runs vostrel-doctor on a terminal 60 characters wide and through a pipe.

On the terminal every finding is broken at blanks into lines of at most 59
characters, each line after the first indented under the text; joined up
again they are the very lines the pipe gets, one finding a line. The log's
path is in Cyrillic, so a letter counts as one column. Exit status 77 when
tmux is not installed.
"""
import argparse
import os
import shlex
import shutil
import subprocess
import sys
import tempfile
import time

sys.path.insert(0, os.path.join(os.path.dirname(__file__), "..", "e2e"))
import terminal  # noqa: E402

WIDTH = 60
KINDS = ("ok: ", "problem: ", "note: ", "verdict: ")


def joined(screen):
    """The findings as one line each, from the screen's wrapped lines."""
    findings = []
    for line in screen:
        kind = next((k for k in KINDS if line.startswith(k)), None)
        if kind:
            findings.append([kind, line])
        elif findings and line.startswith(" " * len(findings[-1][0])) and line.strip():
            findings[-1][1] += " " + line.strip()
    return [line for _, line in findings]


def run(doctor, log, timeout):
    with tempfile.TemporaryDirectory(prefix="vostrel-doctor-wrap-") as work:
        env = {k: v for k, v in os.environ.items() if k != "TMUX"}
        env.update(VOSTREL_LOG=log, WINEDEBUG="-all", LC_ALL="C.UTF-8", TERM="xterm")
        piped = subprocess.run(shlex.split(doctor), cwd=work, env=env, stdin=subprocess.DEVNULL,
                               capture_output=True, timeout=timeout)
        want = [line for line in piped.stdout.decode("utf-8").replace("\r", "").split("\n")
                if line.startswith(KINDS)]
        failures = []
        if not any(len(line) >= WIDTH for line in want):
            failures.append(f"no finding is wide enough to wrap: {want}")

        status_file = os.path.join(work, "status")
        pane = terminal.Terminal(terminal.with_status(shlex.split(doctor), status_file), work, env,
                                 width=WIDTH)
        try:
            deadline = time.monotonic() + timeout
            if not terminal.wait_for(pane, lambda t: terminal.exit_status(status_file) is not None,
                                     deadline):
                return failures + ["the doctor did not end on the terminal"]
            screen = [line for line in pane.screen() if line]
        finally:
            pane.close()
        screen = screen[next((k for k, line in enumerate(screen) if line.startswith(KINDS)), 0):]
        for line in screen:
            if len(line) >= WIDTH:
                failures.append(f"a line fills the terminal: {line!r}")
        if joined(screen) != want:
            failures.append(f"the terminal shows\n  {screen}\nnot the piped findings\n  {want}")
        return failures


def main():
    parser = argparse.ArgumentParser()
    parser.add_argument("--doctor", required=True, help="command that runs the doctor")
    parser.add_argument("--log", required=True, help="VOSTREL_LOG for the run")
    parser.add_argument("--timeout", type=float, default=60.0)
    options = parser.parse_args()
    if shutil.which("tmux") is None:
        print("tmux is not installed: no terminal to test on")
        return 77
    failures = run(options.doctor, options.log, options.timeout)
    for failure in failures:
        print("FAIL:", failure)
    return 1 if failures else 0


if __name__ == "__main__":
    sys.exit(main())
