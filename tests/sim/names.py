#!/usr/bin/env python3
"""Runs vostrel-sim on files named beyond ASCII: a log in a Cyrillic
folder, a command file and a scenario with Chinese and Cyrillic names, and
a file step's file. The test plays the helper: once the log is there it
writes the command file.
"""
import argparse
import os
import shlex
import subprocess
import sys
import tempfile
import time

LOG = os.path.join("журнал", "helper.log")
CFG = "命令.cfg"
SCENARIO = "сцена.scn"
REPORT = "отчёт.txt"
STEPS = f"set joyadvaxisx 3\nwait joyadvaxisy 7 10000\nfile {REPORT} ok\nquit\n"
FIRST_LINE = f"vostrel-sim: console log {LOG}, command file {CFG}"


def run(sim, timeout):
    with tempfile.TemporaryDirectory(prefix="vostrel-sim-names-") as work:
        with open(os.path.join(work, SCENARIO), "w", encoding="utf-8") as steps:
            steps.write(STEPS)
        with open(os.path.join(work, REPORT), "wb") as report:
            report.write(b"ok")
        # Under Wine: the prefix the test run gives, and a UTF-8 locale,
        # through which Wine spells file names for Linux.
        env = dict(os.environ, WINEDEBUG="-all", LC_ALL="C.UTF-8")
        command = shlex.split(sim) + ["--log", LOG, "--cfg", CFG, "--scenario", SCENARIO]
        game = subprocess.Popen(command, cwd=work, env=env, stdin=subprocess.DEVNULL,
                                stdout=subprocess.PIPE, stderr=subprocess.PIPE)
        deadline = time.monotonic() + timeout
        log = os.path.join(work, LOG)
        while not os.path.exists(log) and time.monotonic() < deadline and game.poll() is None:
            time.sleep(0.05)
        with open(os.path.join(work, CFG), "wb") as cfg:
            cfg.write(b"joyadvaxisy 7\r\n")
        try:
            out, err = game.communicate(timeout=max(deadline - time.monotonic(), 1))
        except subprocess.TimeoutExpired:
            game.kill()
            game.communicate()
            return [f"vostrel-sim did not end within {timeout} s"]
        failures = []
        out = out.decode("utf-8", "replace").replace("\r\n", "\n")
        if game.returncode != 0:
            failures.append(f"exit status {game.returncode}: {err.decode('utf-8', 'replace')}")
        if not out.startswith(FIRST_LINE):
            failures.append(f"standard output begins\n  {out[:200]!r}\nnot\n  {FIRST_LINE!r}")
        if f"step {SCENARIO}:2: wait joyadvaxisy 7 10000\n" not in out:
            failures.append(f"the steps are not named with the scenario's name: {out!r}")
        listing = b""
        if os.path.exists(log):
            with open(log, "rb") as file:
                listing = file.read()
        if b"joyadvaxisx     :        3" not in listing:
            failures.append(f"{LOG} lacks joyadvaxisx 3: {listing!r}")
        return failures


def main():
    parser = argparse.ArgumentParser()
    parser.add_argument("--sim", required=True, help="command that runs vostrel-sim")
    parser.add_argument("--timeout", type=float, default=30.0)
    options = parser.parse_args()
    failures = run(options.sim, options.timeout)
    for failure in failures:
        print("FAIL:", failure)
    return 1 if failures else 0


if __name__ == "__main__":
    sys.exit(main())
