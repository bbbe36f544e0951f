"""Debian's darkplaces beside the helper: the game folder laid out from the
setup guide's own config files, the engine under a virtual display, the
helper in the game folder, and the trigger pulled from outside.

The engine's sockets stay on the loopback, and every engine and display
server ends with the run: each is started in a session of its own under
timeout(1), whose signal reaches the whole group even if this process is
killed first.
"""
import argparse
import contextlib
import os
import re
import shlex
import shutil
import signal
import subprocess
import sys
import threading
import time

sys.path.insert(0, os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "e2e"))
import run_case  # noqa: E402

# ctest's SKIP_RETURN_CODE for the runs beside the engine.
SKIP = 77
NAMES = run_case.fixed_names()
SECTION = "A Quake-family engine"
BLOCK = re.compile(r"^```cfg (\S+)\n(.*?)^```", re.S | re.M)
# A line counts once its line end is there: the engine writes the two apart.
LISTING = re.compile(r"^(joyadv\w+) +: +(-?\d+) ?\n", re.M)


def find_engine():
    """The engine and xvfb-run, or a text that says what is missing."""
    engine = shutil.which("darkplaces") or (
        "/usr/games/darkplaces" if os.access("/usr/games/darkplaces", os.X_OK) else None)
    xvfb = shutil.which("xvfb-run")
    if not engine:
        return None, None, "darkplaces is not installed (apt-get install darkplaces)"
    if not xvfb:
        return None, None, "xvfb-run is not installed (apt-get install xvfb xauth)"
    return engine, xvfb, None


def missing_engine(what="the test beside the real engine"):
    """True, having said what is missing and that what is skipped, where
    the engine or the virtual display is not installed."""
    missing = find_engine()[2]
    if missing:
        print(f"{missing}: {what} is skipped")
    return missing is not None


def arguments():
    """The options of every run beside the engine; a run adds its own."""
    parser = argparse.ArgumentParser()
    parser.add_argument("--helper", required=True, help="command that runs the helper")
    parser.add_argument("--platform", choices=["posix", "windows"], default="posix")
    parser.add_argument("--guide", required=True, help="docs/game-setup.md")
    return parser


def helper_path(path, windows):
    """A path as the helper is given it: under Wine, on its Z: drive."""
    return "Z:" + path.replace("/", "\\") if windows else path


def guide_files(guide):
    """The config files of the guide's engine recipe: {name: text}."""
    with open(guide, encoding="utf-8") as f:
        text = f.read()
    start = text.index(SECTION)
    end = text.find("\n## ", start)
    files = dict(BLOCK.findall(text[start:end if end >= 0 else len(text)]))
    if "autoexec.cfg" not in files or "frame.cfg" not in files:
        raise ValueError(f"{guide}: the engine recipe lacks autoexec.cfg or frame.cfg")
    return files


def bind_command(files):
    """What the guide's key bind runs when the key goes down, and when it
    comes up: the test's hand on the trigger."""
    match = re.search(r'^bind \S+ "?\+(\w+)"?$', files["autoexec.cfg"], re.M)
    if not match:
        raise ValueError("the engine recipe binds no key to a +command")
    return "+" + match.group(1), "-" + match.group(1)


def write_whole(path, text):
    """The test's own files reach the engine whole: written aside, renamed."""
    with open(path + ".new", "w", newline="\n") as f:
        f.write(text)
    os.replace(path + ".new", path)


def listing(path):
    """The values the log lists, the first line of each name; {} when none."""
    try:
        with open(path, "rb") as f:
            text = f.read().decode("latin-1")
    except FileNotFoundError:
        return {}
    values = {}
    for name, value in LISTING.findall(text):
        values.setdefault(name, int(value))
    return values


def modified(path):
    try:
        return os.stat(path).st_mtime_ns
    except FileNotFoundError:
        return None


class GameFolder:
    """An empty base folder and a user folder whose game folder holds the
    guide's files. The frame also executes player.cfg just before the
    trigger's pull, where a key bind of the player would act."""

    def __init__(self, root, guide):
        self.files = guide_files(guide)
        self.press, self.release = bind_command(self.files)
        self.base = os.path.join(root, "base")
        self.user = os.path.join(root, "user")
        self.game = os.path.join(self.user, "id1")
        os.makedirs(self.base, exist_ok=True)
        os.makedirs(self.game, exist_ok=True)
        frame = self.files["frame.cfg"]
        if not re.search(r"^pull$", frame, re.M):
            raise ValueError("the recipe's frame.cfg does not pull the trigger")
        self.files["frame.cfg"] = re.sub(r"^pull$", "exec player.cfg\npull", frame, count=1,
                                         flags=re.M)
        for name, text in self.files.items():
            write_whole(self.path(name), text)
        self.player("")

    def path(self, name):
        return os.path.join(self.game, name)

    @property
    def log(self):
        return self.path("helper.log")

    def player(self, text):
        write_whole(self.path("player.cfg"), text)


def end_group(process, grace=5.0):
    """Ends a process started in a session of its own, with all it started."""
    if process.poll() is None:
        with contextlib.suppress(ProcessLookupError):
            os.killpg(process.pid, signal.SIGTERM)
        try:
            process.wait(timeout=grace)
        except subprocess.TimeoutExpired:
            pass
    with contextlib.suppress(ProcessLookupError):
        os.killpg(process.pid, signal.SIGKILL)
    with contextlib.suppress(subprocess.TimeoutExpired):
        process.wait(timeout=grace)


class Engine:
    """darkplaces on a virtual display (or the caller's, with window=True)."""

    def __init__(self, folder, fps=100, limit=200, transcript="transcript.log", window=False):
        self.folder = folder
        engine, xvfb, missing = find_engine()
        if missing:
            raise RuntimeError(missing)
        command = [engine, "-basedir", folder.base, "-userdir", folder.user,
                   "-nosound", "-nojoystick", "-ip", "127.0.0.1",
                   "+set", "net_address_ipv6", "::1", "+cl_maxfps", str(fps)]
        if transcript:
            command += ["+log_file", transcript]
        if window:
            command.insert(1, "-window")
        else:
            command = [xvfb, "-a"] + command
        self.before = modified(folder.log)
        self.out = open(os.path.join(folder.user, "engine-output.txt"), "ab")
        self.process = subprocess.Popen(
            ["timeout", "-s", "KILL", str(limit)] + command, stdin=subprocess.DEVNULL,
            stdout=self.out, stderr=subprocess.STDOUT, start_new_session=True)

    def wait_for_log(self, seconds=30.0):
        """Until this engine has listed all seven variables: a log left by an
        earlier run does not count."""
        deadline = time.monotonic() + seconds
        while time.monotonic() < deadline:
            if modified(self.folder.log) != self.before and \
                    len(listing(self.folder.log)) == len(NAMES):
                return True
            if self.process.poll() is not None:
                return False
            time.sleep(0.01)
        return False

    def quit(self, seconds=15.0):
        """Quits as a player would, through the console; ends it by signal
        when it does not."""
        self.folder.player("quit\n")
        try:
            self.process.wait(timeout=seconds)
        except subprocess.TimeoutExpired:
            pass
        end_group(self.process)
        self.out.close()
        self.folder.player("")


def start_engine(folder, tries=2, **options):
    """An engine that has listed the seven variables, or None. An engine
    that ends before it lists them is started once more: xvfb-run -a can
    pick the same free display as another one starting at that moment."""
    for _ in range(tries):
        engine = Engine(folder, **options)
        if engine.wait_for_log():
            return engine
        ended = engine.process.poll() is not None
        engine.quit()
        if not ended:
            return None
    return None


class Helper:
    """The helper in the game folder, reading the engine's log."""

    def __init__(self, command, script, folder, windows=False, env=None, limit=220):
        environment = dict(env or os.environ, VOSTREL_LOG=helper_path(folder.log, windows),
                           WINEDEBUG="-all")
        self.lines = []
        self.changed = threading.Condition()
        words = shlex.split(command)
        # It runs in the game folder: a helper named from here is found from there.
        words = [os.path.abspath(w) if os.sep in w and os.path.exists(w) else w for w in words]
        self.process = subprocess.Popen(
            ["timeout", "-s", "KILL", str(limit)] + words + [script],
            cwd=folder.game, env=environment, stdin=subprocess.PIPE, stdout=subprocess.PIPE,
            stderr=subprocess.DEVNULL, start_new_session=True)
        self.reader = threading.Thread(target=self._gather, daemon=True)
        self.reader.start()

    def _gather(self):
        for raw in self.process.stdout:
            line = raw.decode("latin-1").rstrip("\r\n")
            with self.changed:
                self.lines.append((time.monotonic(), line))
                self.changed.notify_all()

    def wait_for(self, text, seconds):
        deadline = time.monotonic() + seconds
        with self.changed:
            while not any(text in line for _, line in self.lines):
                left = deadline - time.monotonic()
                if left <= 0 or self.process.poll() is not None:
                    return False
                self.changed.wait(min(left, 0.1))
        return True

    def quit(self, seconds=20.0):
        """Sends q; returns the exit status (None when it had to be killed)."""
        with contextlib.suppress(BrokenPipeError, OSError):
            self.process.stdin.write(b"q")
            self.process.stdin.close()
        try:
            status = self.process.wait(timeout=seconds)
        except subprocess.TimeoutExpired:
            status = None
        end_group(self.process)
        self.reader.join(timeout=5)
        return status


def wait_listing(log, wanted, seconds, poll=0.0005):
    """Until the log lists every name of wanted with its value; the time it
    did, or None."""
    deadline = time.monotonic() + seconds
    while time.monotonic() < deadline:
        values = listing(log)
        if all(values.get(name) == value for name, value in wanted.items()):
            return time.monotonic()
        time.sleep(poll)
    return None


def flip(folder, value, seconds=10.0, gap=0.1):
    """Pulls the trigger with the x axis at value, as a press of the guide's
    key does: player.cfg holds the key down until the engine lists the
    answer (y = value), then lets it go. Returns the times (written, listed,
    answered, released): the press written, the engine listing the trigger
    at 1, then the answer, then the trigger back at 0; None for each that
    did not come. The key stays up for gap seconds after that, as between
    a player's presses: the helper arms the trigger only when it reads the
    0, and a helper under Wine may not read the log in every frame."""
    written = time.monotonic()
    folder.player(f"set joyadvaxisx {value}\n{folder.press}\n")
    listed = wait_listing(folder.log, {"joyadvanced": 1, "joyadvaxisx": value}, seconds)
    answered = listed and wait_listing(folder.log, {"joyadvaxisy": value}, seconds)
    folder.player(f"{folder.release}\n")
    released = answered and wait_listing(folder.log, {"joyadvanced": 0}, seconds)
    time.sleep(gap)
    return written, listed, answered, released
