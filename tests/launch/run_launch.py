#!/usr/bin/env python3
"""The helper as the launchers run it: signals, an output nobody reads, and
(with --game) the game started first and ended with, its status passed back.

    run_launch.py --helper COMMAND --platform posix|windows CASE

Each CASE is a function below named case_CASE; it runs the helper in a
fresh folder whose Wine prefix C: drive holds the log, and returns a list of
failures. Every process is ended by a deadline: a hang fails the case.
"""
import argparse
import os
import shlex
import signal
import subprocess
import sys
import tempfile
import time

BANNER = b"Vostrel Helper Running (Press Q to Quit)"
LISTING = ("joyadvanced     :        {0}\njoyadvaxisx     :        {1}\n"
           "joyadvaxisy     :        0\njoyadvaxisz     :        0\n"
           "joyadvaxisr     :        0\njoyadvaxisu     :        0\n"
           "joyadvaxisv     :        0\n")
DEADLINE = 20.0


def listing(trigger, x=0):
    return LISTING.format(trigger, x)


def write(path, text):
    os.makedirs(os.path.dirname(path) or ".", exist_ok=True)
    with open(path, "w", newline="\n") as f:
        f.write(text)


def read(path):
    try:
        with open(path, "rb") as f:
            return f.read()
    except FileNotFoundError:
        return None


def wait_until(test, seconds=DEADLINE, poll=0.02):
    deadline = time.monotonic() + seconds
    while time.monotonic() < deadline:
        if test():
            return True
        time.sleep(poll)
    return test()


class Folder:
    """A working folder with a Wine prefix beside it, for the helper."""

    def __init__(self, root, options):
        self.options = options
        self.work = os.path.join(root, "work")
        self.prefix = options.prefix or os.path.join(root, "prefix")
        self.log = os.path.join(self.prefix, "drive_c", "helper.log")
        os.makedirs(self.work, exist_ok=True)
        os.makedirs(os.path.dirname(self.log), exist_ok=True)
        if os.path.exists(self.log):
            os.remove(self.log)

    def path(self, name):
        return os.path.join(self.work, name)

    def env(self, **changes):
        env = dict(os.environ, WINEPREFIX=self.prefix, WINEDEBUG="-all", LC_ALL="C.UTF-8")
        env.pop("VOSTREL_LOG", None)
        env.pop("STEAM_COMPAT_DATA_PATH", None)
        for name, value in changes.items():
            if value is None:
                env.pop(name, None)
            else:
                env[name] = value
        return env

    def helper(self, args, stdout=subprocess.PIPE, stdin=subprocess.PIPE, env=None, **more):
        command = shlex.split(self.options.helper) + args
        return subprocess.Popen(command, cwd=self.work, stdin=stdin, stdout=stdout,
                                stderr=subprocess.PIPE, env=env or self.env(), **more)


def finish(process, seconds=DEADLINE):
    """The exit status, or None after killing a process that did not end."""
    try:
        return process.wait(timeout=seconds)
    except subprocess.TimeoutExpired:
        process.kill()
        process.wait()
        return None


def read_until(process, text, seconds=DEADLINE):
    """What the process printed up to and with text; None when it did not."""
    got = b""
    deadline = time.monotonic() + seconds
    os.set_blocking(process.stdout.fileno(), False)
    while text not in got and time.monotonic() < deadline:
        piece = process.stdout.read()
        if piece:
            got += piece
        elif piece == b"" and process.poll() is not None:
            break
        else:
            time.sleep(0.02)
    return got if text in got else None


# ---- without --game ---------------------------------------------------------

def case_closed_pipe(folder):
    """Standard output a pipe whose reader has gone before the first pass:
    the helper runs its passes on and quits at q."""
    write(folder.log, listing(0))
    write(folder.path("readscript.vsq"), "write said #1\n")
    reader, writer = os.pipe()
    os.close(reader)
    process = folder.helper([], stdout=writer)
    os.close(writer)
    time.sleep(0.3)
    process.stdin.write(b" ")
    process.stdin.flush()
    said = wait_until(lambda: read(folder.path("writescript.cfg")) == b"said 0\r\n")
    process.stdin.write(b"q")
    process.stdin.close()
    status = finish(process)
    failures = []
    if not said:
        failures.append(f"no pass after the output closed: writescript.cfg holds "
                        f"{read(folder.path('writescript.cfg'))!r}")
    if status != 2:
        failures.append(f"exit status {status}, not 2 (q's: the log and the script); stderr "
                        f"{process.stderr.read()!r}")
    return failures


def ended_by(folder, sig, slots):
    """TERM, INT or HUP ends the helper as q does: every file closed, the
    count its exit status."""
    write(folder.log, listing(0))
    opens = "".join(f"open #{n} w:slot{n}.txt\n" for n in range(1, slots + 1))
    write(folder.path("readscript.vsq"), opens + "write said #1\n")
    write(folder.path("writescript.cfg"), "")
    process = folder.helper([])
    failures = []
    if read_until(process, BANNER) is None:
        failures.append("no banner")
    process.stdin.write(b" ")
    process.stdin.flush()
    if not wait_until(lambda: read(folder.path("writescript.cfg")) == b"said 0\r\n"):
        failures.append("no pass")
    process.send_signal(sig)
    status = finish(process)
    want = 2 + slots
    if status != want:
        failures.append(f"{signal.Signals(sig).name}: exit status {status}, not {want}")
    return failures


def case_signals(folder):
    failures = []
    for sig, slots in ((signal.SIGTERM, 0), (signal.SIGINT, 1), (signal.SIGHUP, 2)):
        failures += ended_by(folder, sig, slots)
    return failures


def main():
    parser = argparse.ArgumentParser()
    parser.add_argument("--helper", required=True)
    parser.add_argument("--platform", choices=["posix", "windows"], default="posix")
    parser.add_argument("--prefix")
    parser.add_argument("case")
    options = parser.parse_args()
    run = globals()["case_" + options.case]
    with tempfile.TemporaryDirectory(prefix="vostrel-launch-") as root:
        folder = Folder(os.path.join(root, "Spieler Jürgen"), options)
        failures = run(folder)
    for failure in failures:
        print("FAIL:", failure)
    return 1 if failures else 0


if __name__ == "__main__":
    sys.exit(main())
