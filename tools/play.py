#!/usr/bin/env python3
"""Runs the helper on a script beside the simulator playing a scenario.

Both run in a fresh directory with their own Wine prefix, so nothing of the
user's is touched: the simulator writes the console log there and executes
the command file; the helper reads the one and writes the other.

When the scenario ends the helper is sent q, unless standard input is a
terminal and --live is given: then the keys are the player's (space forces a
pass, q quits).

Exit status: 0 when the scenario passed, every --expect held and the helper
ended; 1 otherwise.
"""
import argparse
import os
import shlex
import shutil
import subprocess
import sys
import tempfile
import threading
import time

LOG_WAIT = 20.0
SCREEN = threading.Lock()


def show(text):
    with SCREEN:
        print(text, flush=True)


def relay(stream, label, sink, live):
    for raw in iter(stream.readline, b""):
        line = raw.decode("latin-1").rstrip("\r\n")
        sink.append(line)
        if live:
            show(f"{label} {line}")


def start(command, cwd, env, stdin, label, sink, live):
    process = subprocess.Popen(command, cwd=cwd, env=env, stdin=stdin,
                               stdout=subprocess.PIPE, stderr=subprocess.STDOUT)
    thread = threading.Thread(target=relay, args=(process.stdout, label, sink, live), daemon=True)
    thread.start()
    return process, thread


def command_line(text):
    # The programs run in the fresh directory: paths given relative to here
    # must still find them.
    return [os.path.abspath(word) if os.path.exists(word) else word for word in shlex.split(text)]


def wait_for(path, limit):
    deadline = time.monotonic() + limit
    while not os.path.exists(path):
        if time.monotonic() > deadline:
            return False
        time.sleep(0.01)
    return True


def check_expectations(work, expectations):
    failures = []
    for expectation in expectations:
        name, _, text = expectation.partition("=")
        want = text.encode("latin-1").decode("unicode_escape").encode("latin-1")
        path = os.path.join(work, name)
        got = open(path, "rb").read() if os.path.exists(path) else None
        if got != want:
            failures.append(f"{name}: want {want!r}, got {got!r}")
    return failures


def scenario_expectations(path):
    """Lines "# file NAME=BYTES" in a scenario name files the run must leave."""
    found = []
    with open(path, encoding="latin-1") as f:
        for line in f:
            if line.startswith("# file "):
                found.append(line[len("# file "):].rstrip("\r\n"))
    return found


def play(options, work):
    prefix = options.prefix or os.path.join(work, "prefix")
    log = os.path.join(prefix, "drive_c", "helper.log")
    if os.path.exists(log):
        os.remove(log)
    os.makedirs(os.path.dirname(log), exist_ok=True)
    shutil.copyfile(options.script, os.path.join(work, "readscript.vsq"))
    env = dict(os.environ, WINEPREFIX=prefix, WINEDEBUG="-all")
    live = options.live
    player_keys = live and sys.stdin.isatty()

    game_lines, helper_lines = [], []
    game, game_thread = start(command_line(options.sim) + ["--scenario", os.path.abspath(options.scenario)],
                              work, env, subprocess.DEVNULL, "[game]  ", game_lines, live)
    if not wait_for(log, LOG_WAIT):
        game.kill()
        return ["the simulator wrote no console log"], game_lines, helper_lines
    helper, helper_thread = start(command_line(options.helper), work, env,
                                  None if player_keys else subprocess.PIPE,
                                  "[helper]", helper_lines, live)
    failures = []
    try:
        game_status = game.wait(timeout=options.timeout)
    except subprocess.TimeoutExpired:
        game.kill()
        game_status = None
        failures.append(f"the scenario did not end within {options.timeout} s")
    if game_status not in (0, None):
        failures.append(f"the scenario failed (exit status {game_status})")
    if player_keys:
        show("[demo]   the scenario is over: press q to quit the helper")
        helper.wait()
    else:
        helper.stdin.write(b"q")
        helper.stdin.close()
        try:
            helper.wait(timeout=options.timeout)
        except subprocess.TimeoutExpired:
            helper.kill()
            failures.append("the helper did not quit")
    game_thread.join(5)
    helper_thread.join(5)
    failures += check_expectations(work, options.expect + scenario_expectations(options.scenario))
    return failures, game_lines, helper_lines


def main():
    parser = argparse.ArgumentParser(description=__doc__.split("\n")[0])
    parser.add_argument("--helper", required=True, help="command that runs the helper")
    parser.add_argument("--sim", required=True, help="command that runs the simulator")
    parser.add_argument("--script", required=True)
    parser.add_argument("--scenario", required=True)
    parser.add_argument("--expect", action="append", default=[], metavar="FILE=BYTES",
                        help="a file the run must leave, with \\r\\n-style escapes")
    parser.add_argument("--prefix", help="an existing Wine prefix to use instead of a fresh one")
    parser.add_argument("--timeout", type=float, default=60.0)
    parser.add_argument("--live", action="store_true", help="show both sides as they run")
    options = parser.parse_args()

    with tempfile.TemporaryDirectory(prefix="vostrel-play-") as work:
        failures, game_lines, helper_lines = play(options, work)
    if failures and not options.live:
        print("--- game\n" + "\n".join(game_lines))
        print("--- helper\n" + "\n".join(helper_lines))
    for failure in failures:
        print("FAIL:", failure)
    return 1 if failures else 0


if __name__ == "__main__":
    sys.exit(main())
