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

sys.path.insert(0, os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "e2e"))
import run_case  # noqa: E402

BANNER = b"Vostrel Helper Running (Press Q to Quit)"
DEADLINE = 20.0


def listing(trigger, x=0):
    return run_case.usual_text({"joyadvanced": trigger, "joyadvaxisx": x})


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
    """A working folder with a Wine prefix beside it, for the helper.
    marker is in every path under it, Linux or Windows, and so in the
    command line of every process started with one."""

    def __init__(self, root, options):
        self.options = options
        self.marker = os.path.basename(os.path.dirname(root))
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
        env = run_case.program_environment(self.prefix)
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


def ended_while_waiting(folder):
    """TERM while the refresh waits for a listing the game has not written
    yet: the helper does not wait on for it."""
    # All but the last line, joyadvaxisv's.
    write(folder.log, "".join(listing(0).splitlines(keepends=True)[:-1]))
    write(folder.path("readscript.vsq"), "write said #1\n")
    process = folder.helper([])
    failures = []
    if read_until(process, BANNER) is None:
        failures.append("no banner")
    time.sleep(0.3)
    process.send_signal(signal.SIGTERM)
    status = finish(process, seconds=3)
    if status != 2:
        failures.append(f"TERM during a waiting refresh: exit status {status}, not 2 within 3 s")
    return failures


def case_interrupt(folder):
    """Wine turns SIGINT into the console's Ctrl+C."""
    return ended_by(folder, signal.SIGINT, 1)


def case_signals(folder):
    failures = []
    for sig, slots in ((signal.SIGTERM, 0), (signal.SIGINT, 1), (signal.SIGHUP, 2)):
        failures += ended_by(folder, sig, slots)
    return failures + ended_while_waiting(folder)


# ---- with --game ----------------------------------------------------------

class Game:
    """The launcher run with the stand-in game as its game."""

    def __init__(self, folder, helper_args, steps, stdout=subprocess.PIPE, env=None):
        self.folder = folder
        windows = folder.options.platform == "windows"
        self.standin = folder.options.standin
        args = ["--game"] + helper_args + ["--", self.standin] + steps
        self.process = folder.helper(args, stdout=stdout, stdin=subprocess.DEVNULL, env=env)

    def finish(self, outputs=True):
        """Its exit status; with outputs, once all it started has closed
        them, what it printed."""
        self.status = finish(self.process)
        self.out = self.process.stdout.read() if self.process.stdout and outputs else b""
        self.err = self.process.stderr.read() if outputs else b""
        return self.status


def game_path(folder, path):
    """A path as the stand-in game is given it: a Windows one for Wine."""
    return run_case.wine_path(path) if folder.options.platform == "windows" else path


def leftovers(marker):
    """Processes still running whose command line holds marker."""
    found = []
    for pid in os.listdir("/proc"):
        if not pid.isdigit() or int(pid) == os.getpid():
            continue
        try:
            with open(f"/proc/{pid}/cmdline", "rb") as f:
                line = f.read()
        except OSError:
            continue
        if marker.encode() in line:
            shown = line.replace(b"\0", b" ").decode("latin-1")
            found.append(f"{pid}: {shown}")
    return found


def no_leftovers(folder, failures, seconds=5.0):
    if not wait_until(lambda: not leftovers(folder.marker), seconds):
        failures.append(f"left running: {leftovers(folder.marker)}")


def flip_steps(folder, log, end):
    """The game writes its log, pulls the trigger with x at 9, waits for the
    pass's slot file, and ends as end says."""
    return ["sleep", "300", "write", game_path(folder, log), listing(0),
            "sleep", "500", "write", game_path(folder, log), listing(1, 9),
            "await", game_path(folder, folder.path("said.txt")), "sleep", "200"] + end


FLIPSCRIPT = "open #1 w:said.txt\n1 x #1\n"


def start_flip_game(folder, log, status, **game_options):
    """The stand-in game that flips the trigger through log and ends with
    status, the helper beside it running FLIPSCRIPT."""
    write(folder.path("readscript.vsq"), FLIPSCRIPT)
    return Game(folder, [], flip_steps(folder, log, ["exit", str(status)]), **game_options)


def flip_answered(folder, game, want_status):
    """Once the game has ended: what check_flip_run finds wrong."""
    game.finish()
    failures = []
    check_flip_run(folder, game, want_status, failures)
    return failures


def check_flip_run(folder, game, want_status, failures, report=True):
    if game.status != want_status:
        failures.append(f"exit status {game.status}, not the game's {want_status}; stderr "
                        f"{game.err!r}")
    said = read(folder.path("said.txt"))
    if said != b"x 9\r\n":
        failures.append(f"the flip was not answered: said.txt holds {said!r}; out {game.out!r}")
    text = read(folder.path("vostrel-report.txt"))
    if not report:
        return
    if text is None:
        failures.append("no vostrel-report.txt without a terminal")
        return
    lines = text.decode("utf-8", "replace").splitlines()
    want_first = ["Vostrel Helper ", "game: ", "helper's folder: ", "script: ", "report: "]
    for want, line in zip(want_first, lines):
        if not line.startswith(want):
            failures.append(f"report line {line!r} does not begin with {want!r}")
    for want in ["Waiting for the game to write its console log", "console log: ",
                 "Vostrel Helper Running (Press Q to Quit)",
                 "Vostrel Helper ended: 3 files closed."]:
        if not any(line.startswith(want) for line in lines):
            failures.append(f"the report lacks {want!r}: {lines}")
    if lines and lines[-1] != "Vostrel Helper ended: 3 files closed.":
        failures.append(f"the report does not end with the helper's end: {lines[-3:]}")


def case_game_flip(folder):
    """A log from the last evening is not the game's; the game's own flip is
    answered, and its exit status passed back; nothing is left running."""
    write(folder.log, listing(1, 3))
    hour_ago = time.time() - 3600
    os.utime(folder.log, (hour_ago, hour_ago))
    game = start_flip_game(folder, folder.log, 7)
    failures = flip_answered(folder, game, 7)
    no_leftovers(folder, failures)
    return failures


def case_game_closed_pipe(folder):
    """Standard output a pipe nobody reads, beside the game."""
    reader, writer = os.pipe()
    os.close(reader)
    game = start_flip_game(folder, folder.log, 0, stdout=writer)
    os.close(writer)
    failures = flip_answered(folder, game, 0)
    no_leftovers(folder, failures)
    return failures


def case_game_proton(folder):
    """The Proton layout, found through STEAM_COMPAT_DATA_PATH alone."""
    data = folder.path("steamapps/compatdata/4711")
    log = os.path.join(data, "pfx", "drive_c", "helper.log")
    os.makedirs(os.path.dirname(log))
    env = folder.env(WINEPREFIX=None, STEAM_COMPAT_DATA_PATH=data)
    game = start_flip_game(folder, log, 3, env=env)
    return flip_answered(folder, game, 3)


def case_game_dir_and_report(folder):
    """--dir is where the script, writescript.cfg and the report are;
    --report names the report, and the last run's becomes the old one."""
    helper_dir = folder.path("Ordner ü")
    os.makedirs(helper_dir)
    write(os.path.join(helper_dir, "readscript.vsq"), "open #1 w:said.txt\n1 x #1\n")
    write(os.path.join(helper_dir, "mine.txt"), "the last run\n")
    said = game_path(folder, os.path.join(helper_dir, "said.txt"))
    steps = ["write", game_path(folder, folder.log), listing(0), "sleep", "500",
             "write", game_path(folder, folder.log), listing(1, 9), "await", said,
             "sleep", "200", "exit", "0"]
    game = Game(folder, ["--dir", helper_dir, "--report", "mine.txt"], steps)
    game.finish()
    failures = []
    if game.status != 0:
        failures.append(f"exit status {game.status}; stderr {game.err!r}")
    if read(os.path.join(helper_dir, "said.txt")) != b"x 9\r\n":
        failures.append("the pass did not write in the --dir folder")
    report = read(os.path.join(helper_dir, "mine.txt")) or b""
    if b"Vostrel Helper ended: 3 files closed." not in report:
        failures.append(f"--report's file: {report!r}")
    if read(os.path.join(helper_dir, "mine.old.txt")) != b"the last run\n":
        failures.append("the last run's report did not become mine.old.txt")
    return failures


def case_game_unchanged(folder):
    """The game gets its arguments, environment and working folder as if
    the helper were not there."""
    write(folder.path("readscript.vsq"), "")
    told = folder.path("told.txt")
    words = ["tell", game_path(folder, told), "with space", 'a "quote"', "back\\slash\\",
             "Jürgen", ""]
    env = folder.env(VOSTREL_PROBE="probe ü")
    game = Game(folder, [], words + ["exit", "0"], env=env)
    game.finish()
    failures = []
    text = (read(told) or b"").decode("utf-8", "replace").splitlines()
    want = [f"arg {word}" for word in words + ["exit", "0"]]
    got = [line for line in text if line.startswith("arg ")][1:]
    if got != want:
        failures.append(f"the game's arguments: {got}, not {want}")
    if "probe probe ü" not in text:
        failures.append(f"the game's environment: {text}")
    cwd = [line for line in text if line.startswith("cwd ")]
    if not cwd or not cwd[0].rstrip("\\/").endswith("work"):
        failures.append(f"the game's working folder: {cwd}")
    if game.status != 0:
        failures.append(f"exit status {game.status}")
    return failures


def case_game_without_helper(folder):
    """Whatever keeps the helper from running, the game runs and its status
    comes back; the report says why."""
    failures = []
    runs = [
        ([], "no script", ["write", game_path(folder, folder.log), listing(0), "exit", "4"],
         "Error opening readscript."),
        (["given.vsq", "--frob"], "a bad option", ["exit", "5"], "unknown option --frob before --"),
        ([], "no log", ["sleep", "800", "exit", "6"],
         "The game ended before it wrote its console log."),
    ]
    for helper_args, what, steps, said in runs:
        if os.path.exists(folder.log):
            os.remove(folder.log)
        if what == "no log":
            write(folder.path("readscript.vsq"), "write x\n")
        game = Game(folder, helper_args, steps)
        game.finish()
        want = int(steps[-1])
        if game.status != want:
            failures.append(f"{what}: exit status {game.status}, not the game's {want}")
        report = (read(folder.path("vostrel-report.txt")) or b"").decode("utf-8", "replace")
        if said not in report:
            failures.append(f"{what}: the report does not say {said!r}: {report!r}")
        no_leftovers(folder, failures)
    return failures


def case_game_not_found(folder):
    process = folder.helper(["--game", "--", folder.path("no-such-game")], stdin=subprocess.DEVNULL)
    status = finish(process)
    err = process.stderr.read()
    failures = []
    if status != 127:
        failures.append(f"exit status {status}, not 127 (no such program)")
    if b"could not be started" not in err:
        failures.append(f"stderr {err!r}")
    process = folder.helper(["--game", "x.vsq"], stdin=subprocess.DEVNULL)
    if finish(process) != 2:
        failures.append("--game without -- COMMAND: not exit status 2")
    return failures


def case_game_signalled(folder):
    """A game killed by a signal: the launcher ends as a shell reports it."""
    write(folder.path("readscript.vsq"), "")
    game = Game(folder, [], ["write", folder.log, listing(0), "sleep", "300", "signal", "9"])
    game.finish()
    failures = [] if game.status == 128 + 9 else [f"exit status {game.status}, not 137"]
    no_leftovers(folder, failures)
    return failures


def launcher_pid_ready(folder):
    return read(folder.path("said.txt")) is not None


def start_long_game(folder):
    """A game that runs until told.txt exists, with a helper answering it."""
    write(folder.path("readscript.vsq"), FLIPSCRIPT)
    steps = ["write", game_path(folder, folder.log), listing(0), "sleep", "300",
             "write", game_path(folder, folder.log), listing(1, 9),
             "await", game_path(folder, folder.path("stop.txt")), "exit", "0"]
    game = Game(folder, [], steps)
    if not wait_until(lambda: launcher_pid_ready(folder)):
        return game, ["the helper never answered the game"]
    return game, []


def case_launcher_term(folder):
    """TERM to the launcher is passed to the game, which ends of it, and the
    helper ends with it."""
    game, failures = start_long_game(folder)
    game.process.send_signal(signal.SIGTERM)
    game.finish()
    if game.status != 128 + signal.SIGTERM:
        failures.append(f"exit status {game.status}, not 143: the game did not have the TERM")
    no_leftovers(folder, failures)
    return failures


def case_launcher_killed(folder):
    """SIGKILL to the launcher leaves no helper behind (the game, which
    does not depend on it, is let go)."""
    game, failures = start_long_game(folder)
    game.process.kill()
    # The game holds the output pipes until it ends.
    game.finish(outputs=False)

    def helpers():
        return [p for p in leftovers(folder.marker) if "vostrel-helper" in p]
    if not wait_until(lambda: not helpers(), 10):
        failures.append(f"the helper outlived its launcher: {helpers()}")
    game_running = bool(leftovers(folder.marker))
    write(folder.path("stop.txt"), "")
    if not game_running:
        failures.append("the game did not outlive the launcher")
    no_leftovers(folder, failures)
    return failures


def main():
    parser = argparse.ArgumentParser()
    parser.add_argument("--helper", required=True)
    parser.add_argument("--platform", choices=["posix", "windows"], default="posix")
    parser.add_argument("--prefix")
    parser.add_argument("--standin", help="the stand-in game")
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
