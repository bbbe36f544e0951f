#!/usr/bin/env python3
"""Runs the helper on a terminal and checks what the terminal shows.

The terminal is a tmux pane on a tmux server of this test's own, so the
screen can be read back as characters: report lines in Cyrillic and
Chinese must show as those characters, and on Windows a line in cp1252
bytes (a legacy script) as the letters the ANSI code page gives them.
Exit status 77 when tmux is not installed.
"""
import argparse
import os
import shlex
import shutil
import subprocess
import sys
import tempfile
import time

import run_case

LOG = run_case.usual_text({"joyadvaxisx": 3}, "\r\n")

SCRIPT = ("send привет #1\n"
          "send 你好, [#1]\n"
          "open #1 w:журнал.txt\n").encode() + b"send caf\xe9 cr\xe8me\n"

BANNER = "Vostrel Helper Running (Press Q to Quit)"
SHOWN = {
    # The Linux build hands the terminal the cp1252 bytes as they are, and
    # what a UTF-8 terminal makes of them is the terminal's business.
    "posix": [BANNER, "привет 3", "你好, joyadvaxisx",
              "Open operation successful:\tжурнал.txt".expandtabs()],
    "windows": [BANNER, "привет 3", "你好, joyadvaxisx",
                "Open operation successful:\tжурнал.txt".expandtabs(), "café crème"],
}
STATUS = 3  # the log, the script and the slot file closed


class Terminal:
    """A detached tmux session running one command, kept after it ends."""

    def __init__(self, command, cwd, env, width=160):
        self.tmux = ["tmux", "-L", f"vostrel-test-{os.getpid()}", "-f", "/dev/null"]
        self.env = env
        self.run("new-session", "-d", "-s", "t", "-x", str(width), "-y", "40", "-c", cwd, "--",
                 *command, ";", "set-option", "-t", "t", "remain-on-exit", "on")

    def run(self, *args):
        return subprocess.run(self.tmux + list(args), env=self.env, capture_output=True,
                              timeout=20, check=True).stdout.decode("utf-8", "replace")

    def screen(self):
        # From the start of the history: a dead pane may have scrolled.
        return [line.rstrip() for line in self.run("capture-pane", "-p", "-S", "-", "-t", "t").split("\n")]

    def close(self):
        subprocess.run(self.tmux + ["kill-server"], env=self.env, capture_output=True, timeout=20)


def with_status(command, status_file):
    """The command run by a shell that writes its exit status to a file.

    tmux's own pane_dead_status depends on its server reaping the child, which
    on a loaded machine was seen not to happen at all (the helper left as a
    zombie), so the shell in the pane waits for it instead.
    """
    script = '"$@"; echo $? > "$0.part" && mv "$0.part" "$0"'
    return ["sh", "-c", script, status_file, *command]


def exit_status(status_file):
    try:
        with open(status_file) as f:
            return f.read().strip()
    except FileNotFoundError:
        return None


def from_banner(screen):
    """The screen from the banner on: Wine may print its own notes first."""
    if BANNER not in screen:
        return []
    lines = screen[screen.index(BANNER):]
    while lines and lines[-1] == "":
        lines.pop()
    return lines


def wait_for(terminal, ready, deadline):
    while time.monotonic() < deadline:
        if ready(terminal):
            return True
        time.sleep(0.1)
    return False


def run(helper, prefix, platform, timeout):
    want = SHOWN[platform]
    with tempfile.TemporaryDirectory(prefix="vostrel-terminal-") as work:
        prefix = prefix or os.path.join(work, "prefix")
        os.makedirs(os.path.join(prefix, "drive_c"), exist_ok=True)
        with open(os.path.join(prefix, "drive_c", "helper.log"), "wb") as log:
            log.write(LOG.encode())
        with open(os.path.join(work, "readscript.vsq"), "wb") as script:
            script.write(SCRIPT)
        env = run_case.program_environment(prefix, {k: v for k, v in os.environ.items()
                                                    if k != "TMUX"})
        env["TERM"] = "xterm"
        deadline = time.monotonic() + timeout
        status_file = os.path.join(work, "status")
        terminal = Terminal(with_status(shlex.split(helper), status_file), work, env)
        try:
            if not wait_for(terminal, lambda t: from_banner(t.screen()), deadline):
                return [f"no banner on the terminal: {terminal.screen()}"]
            terminal.run("send-keys", "-t", "t", " ")
            if not wait_for(terminal, lambda t: len(from_banner(t.screen())) >= len(want), deadline):
                return [f"the pass did not show: {from_banner(terminal.screen())}"]
            terminal.run("send-keys", "-t", "t", "q")
            if not wait_for(terminal, lambda t: exit_status(status_file) is not None, deadline):
                return ["the helper did not end after q"]
            failures = []
            shown = from_banner(terminal.screen())[:len(want)]
            if shown != want:
                failures.append(f"the terminal shows\n  {shown}\nnot\n  {want}")
            status = exit_status(status_file)
            if status != str(STATUS):
                failures.append(f"exit status {status}, not {STATUS}")
            return failures
        finally:
            terminal.close()


def main():
    parser = argparse.ArgumentParser()
    parser.add_argument("--helper", required=True, help="command that runs the helper")
    parser.add_argument("--prefix", help="use this Wine prefix instead of a fresh directory")
    parser.add_argument("--platform", choices=["posix", "windows"], default="posix")
    parser.add_argument("--timeout", type=float, default=60.0)
    options = parser.parse_args()
    if shutil.which("tmux") is None:
        print("tmux is not installed: no terminal to test on")
        return 77
    failures = run(options.helper, options.prefix, options.platform, options.timeout)
    for failure in failures:
        print("FAIL:", failure)
    return 1 if failures else 0


if __name__ == "__main__":
    sys.exit(main())
