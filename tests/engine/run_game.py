#!/usr/bin/env python3
"""The helper started with the game, as a launcher's wrapper tool:
vostrel-helper --game --dir GAMEFOLDER flip.vsq -- darkplaces ..., the
whole on a virtual display.

Three runs: flips answered, then the engine's own quit, which ends the
launcher with the engine's exit status, leaves nothing running and a
whole report; TERM to the launcher, which the engine has and ends of,
the helper with it; SIGKILL to the launcher, which leaves no helper (the
engine, which never depends on the helper, runs on until it is ended
here; xvfb-run takes the display down with the launcher, though). Exit
status 77 when the engine or the virtual display is missing.
"""
import contextlib
import os
import shlex
import signal
import subprocess
import sys
import tempfile
import time

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
import darkplaces  # noqa: E402

SCRIPT = "set #2 #1\nset #0 0\n"
ENDED = "Vostrel Helper ended: 2 files closed."


def processes(marker):
    """Processes whose command line holds marker, but this one."""
    found = []
    for pid in os.listdir("/proc"):
        if not pid.isdigit() or int(pid) == os.getpid():
            continue
        with contextlib.suppress(OSError):
            with open(f"/proc/{pid}/cmdline", "rb") as f:
                line = f.read().replace(b"\0", b" ").decode("latin-1")
            if marker in line and "xvfb-run" not in line and "Xvfb" not in line:
                found.append(f"{pid}: {line[:160]}")
    return found


def wait_until(test, seconds):
    deadline = time.monotonic() + seconds
    while time.monotonic() < deadline:
        if test():
            return True
        time.sleep(0.05)
    return test()


class Launch:
    """xvfb-run running the launcher, which runs darkplaces; the launcher's
    own pid from the shell that becomes it."""

    def __init__(self, folder, helper, windows, root):
        engine, xvfb, _ = darkplaces.find_engine()
        self.folder = folder
        self.pidfile = os.path.join(root, "launcher.pid")
        with contextlib.suppress(FileNotFoundError):
            os.remove(self.pidfile)
        command = shlex.split(helper) + [
            "--game", "--dir", darkplaces.helper_path(folder.game, windows), "flip.vsq", "--", engine, "-basedir", folder.base,
            "-userdir", folder.user, "-nosound", "-nojoystick", "-ip", "127.0.0.1",
            "+set", "net_address_ipv6", "::1", "+cl_maxfps", "100"]
        shell = 'echo $$ > "$0"; exec "$@"'
        self.before = darkplaces.modified(folder.log)
        self.out = open(os.path.join(root, "launch-output.txt"), "ab")
        env = dict(os.environ, VOSTREL_LOG=darkplaces.helper_path(folder.log, windows),
                   WINEDEBUG="-all")
        self.process = subprocess.Popen(
            ["timeout", "-s", "KILL", "150", xvfb, "-a", "sh", "-c", shell, self.pidfile] + command,
            stdin=subprocess.DEVNULL, stdout=self.out, stderr=subprocess.STDOUT, env=env,
            start_new_session=True)

    def launcher(self):
        with contextlib.suppress(FileNotFoundError, ValueError):
            with open(self.pidfile) as f:
                return int(f.read())
        return None

    def answering(self):
        """Until the engine lists its variables and the helper has answered a
        flip."""
        listed = wait_until(lambda: darkplaces.modified(self.folder.log) != self.before and
                            len(darkplaces.listing(self.folder.log)) == 7, 40)
        if not listed:
            return False
        time.sleep(1)
        return all(darkplaces.flip(self.folder, value)[2] for value in (11, 12))

    def status(self, seconds=30):
        try:
            return self.process.wait(timeout=seconds)
        except subprocess.TimeoutExpired:
            return None

    def end(self):
        darkplaces.end_group(self.process)
        self.out.close()


def report_lines(folder):
    with contextlib.suppress(FileNotFoundError):
        with open(folder.path("vostrel-report.txt"), "rb") as f:
            return f.read().decode("utf-8", "replace").splitlines()
    return []


def beside_launch(run, folder, options, root, failures, act):
    """The launcher started, its flips answered, then act(launch); the
    launcher and all it started end whatever act did. False when the flips
    were not answered, which leaves the run nothing more to look at."""
    launch = Launch(folder, options.helper, options.windows, root)
    try:
        answered = launch.answering()
        if answered:
            act(launch)
        else:
            failures.append(f"{run} run: the flips were not answered: "
                            f"{report_lines(folder)[-5:]}")
        return answered
    finally:
        launch.end()
        folder.player("")


def run_quit(folder, options, root, failures):
    def quit_engine(launch):
        folder.player("quit\n")
        status = launch.status()
        # Wine passes no status of a Linux program on.
        if status != 0 and not (options.windows and status is not None):
            failures.append(f"quit run: the launcher ended with {status}, not the engine's 0")
    if not beside_launch("quit", folder, options, root, failures, quit_engine):
        return
    lines = report_lines(folder)
    if not lines or lines[-1] != ENDED:
        failures.append(f"quit run: the report does not end with {ENDED!r}: {lines[-4:]}")
    answered = sum(line == "Set operation successful:\tjoyadvaxisy 11" for line in lines)
    if answered != 1:
        failures.append(f"quit run: the report holds {answered} answers to flip 11, not 1")
    if not wait_until(lambda: not processes(root), 5):
        failures.append(f"quit run: left running: {processes(root)}")


def run_term(folder, options, root, failures):
    def term_launcher(launch):
        os.kill(launch.launcher(), signal.SIGTERM)
        if launch.status() is None:
            failures.append("TERM run: the launcher did not end within 30 s of its TERM")
    if not beside_launch("TERM", folder, options, root, failures, term_launcher):
        return
    if not wait_until(lambda: not processes(root), 5):
        failures.append(f"TERM run: left running: {processes(root)}")
    lines = report_lines(folder)
    if not lines or lines[-1] != ENDED:
        failures.append(f"TERM run: the report does not end with {ENDED!r}: {lines[-4:]}")


def run_kill(folder, options, root, failures):
    def kill_launcher(launch):
        os.kill(launch.launcher(), signal.SIGKILL)

        def helpers():
            return [p for p in processes(root) if "vostrel-helper" in p]
        # (xvfb-run takes the display down once its child, the launcher,
        # has gone, and the engine with it: that the game outlives a
        # killed launcher is tested beside the stand-in game.)
        if not wait_until(lambda: not helpers(), 10):
            failures.append(f"KILL run: the helper outlived its launcher: {helpers()}")
    beside_launch("KILL", folder, options, root, failures, kill_launcher)


def main():
    options = darkplaces.arguments().parse_args()
    options.windows = options.platform == "windows"
    if darkplaces.missing_engine():
        return darkplaces.SKIP
    failures = []
    with tempfile.TemporaryDirectory(prefix="vostrel-game-") as root:
        folder = darkplaces.GameFolder(os.path.join(root, "Spieler Jürgen"), options.guide)
        with open(folder.path("flip.vsq"), "w") as f:
            f.write(SCRIPT)
        for run in (run_quit, run_term, run_kill):
            run(folder, options, root, failures)
    for failure in failures:
        print(failure)
    print("darkplaces started by the helper: " + ("failed" if failures else "every run as it should"))
    return 1 if failures else 0


if __name__ == "__main__":
    sys.exit(main())
