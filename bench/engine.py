#!/usr/bin/env python3
"""The helper beside a real engine, Debian's darkplaces, set up by the
guide's recipe (tests/engine/darkplaces.py lays it out and starts both).

For each frame rate asked for: flips as fast as the round trip allows for a
while, then the engine alone for a while with no flips. Prints

- flips a minute;
- flip to answer: from the key press written to the engine listing the
  answer, in ms and in the engine's frames, median and 90th percentile
  (each press is held until then, and let go for 50 ms before the next);
- the helper's share: from the write that completes the log's listing of
  the trigger at 1 to the write of the pass's last line into the command
  file, both seen through inotify by this process (so its own wake-up
  counts on both sides, and events it reads together count as one time);
- the helper's CPU while the engine rewrites the log every frame and no
  flip comes, in % of one core, and under Wine the Wine server's too; and
  beside it, in the same run, the floor's: a bare loop on the same
  notifications that reads the log once a dump (vostrel-wake-floor --dump,
  the Windows one under Wine). The two take turns, each started anew for
  its round, so that each round has the Wine server to itself, the one
  that goes first changing from round to round, and the medians of the
  rounds and of their ratios are shown.

  bench/engine.py [--windows] [--fps 100,250] [--seconds 20] [--rounds 3]
                  [--helper COMMAND] [--floor COMMAND]

--seconds is the time of the flips, and of each program's rounds together.

tools/bench.sh --engine [--windows] builds the Release helper and runs this.
"""
import argparse
import ctypes
import contextlib
import ctypes.util
import os
import select
import shlex
import statistics
import subprocess
import struct
import sys
import tempfile
import time

sys.path.insert(0, os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "tests",
                                "engine"))
import darkplaces  # noqa: E402

ROOT = os.path.join(os.path.dirname(os.path.abspath(__file__)), "..")
SCRIPT = "set #2 #1\nset #0 0\n"
# The key stays up this long between presses: the helper arms the trigger
# only when it reads the 0, and under Wine it may not read every frame.
GAP = 0.05
IN_MODIFY = 0x2
IN_CLOSE_WRITE = 0x8


class Writes:
    """The writes and the closes after writing in one folder, as inotify
    reports them."""

    def __init__(self, folder):
        libc = ctypes.CDLL(ctypes.util.find_library("c"), use_errno=True)
        self.fd = libc.inotify_init1(os.O_NONBLOCK | os.O_CLOEXEC)
        if self.fd < 0 or libc.inotify_add_watch(self.fd, folder.encode(),
                                                         IN_MODIFY | IN_CLOSE_WRITE) < 0:
            raise OSError(ctypes.get_errno(), "inotify")

    def next(self, seconds):
        """[(time, name, closed)] of the events that come within seconds."""
        ready, _, _ = select.select([self.fd], [], [], seconds)
        if not ready:
            return []
        now = time.monotonic()
        data, names = os.read(self.fd, 65536), []
        while data:
            _, mask, _, length = struct.unpack_from("iIII", data)
            names.append((now, data[16:16 + length].rstrip(b"\0").decode(),
                          bool(mask & IN_CLOSE_WRITE)))
            data = data[16 + length:]
        return names

    def close(self):
        os.close(self.fd)


def cpu_seconds(pid):
    """The CPU time of all the process's threads, to the nanosecond."""
    total = 0
    for task in os.listdir(f"/proc/{pid}/task"):
        try:
            with open(f"/proc/{pid}/task/{task}/schedstat") as f:
                total += int(f.read().split()[0])
        except (FileNotFoundError, ProcessLookupError):
            pass
    return total / 1e9


def children(pid):
    try:
        with open(f"/proc/{pid}/task/{pid}/children") as f:
            return [int(p) for p in f.read().split()]
    except FileNotFoundError:
        return []


def program_pid(process, name="vostrel-helper"):
    """The program itself, under timeout(1) and, for Windows, under wine."""
    pid, deadline = process.pid, time.monotonic() + 10
    while time.monotonic() < deadline:
        found = [p for p in descendants(pid) if name in command_of(p)]
        if found:
            return found[-1]
        time.sleep(0.1)
    raise RuntimeError(f"the process of {name} was not found")


def helper_pid(helper):
    return program_pid(helper.process)


def descendants(pid):
    found = []
    for child in children(pid):
        found += [child] + descendants(child)
    return found


def command_of(pid):
    try:
        with open(f"/proc/{pid}/cmdline", "rb") as f:
            return f.read().replace(b"\0", b" ").decode("latin-1")
    except OSError:
        return ""


def wineserver_pid(prefix):
    for entry in os.listdir("/proc"):
        if not entry.isdigit() or "wineserver" not in command_of(int(entry)):
            continue
        try:
            with open(f"/proc/{entry}/environ", "rb") as f:
                env = f.read().split(b"\0")
        except OSError:
            continue
        if f"WINEPREFIX={prefix}".encode() in env:
            return int(entry)
    return None


def flips(folder, closes, seconds):
    """Presses and lets go of the key for the given time, each press held
    until the engine lists the answer; returns the rounds and the frame
    times."""
    rounds, frames, last_frame = [], [], None
    value, deadline = 1000, time.monotonic() + seconds
    while time.monotonic() < deadline:
        value += 1
        written = time.monotonic()
        folder.player(f"set joyadvaxisx {value}\n{folder.press}\n")
        listed = cfg = answered = released = None
        limit = written + 5
        while (released is None or time.monotonic() < released + GAP) \
                and time.monotonic() < limit:
            for when, name, closed in closes.next(0.5 if released is None else GAP / 4):
                if name == "helper.log":
                    if closed and last_frame is not None:
                        frames.append(when - last_frame)
                    if closed:
                        last_frame = when
                    shown = darkplaces.listing(folder.log)
                    if listed is None:
                        if shown.get("joyadvanced") == 1 and shown.get("joyadvaxisx") == value:
                            listed = when
                    elif answered is None:
                        if shown.get("joyadvaxisy") == value:
                            answered = when
                            folder.player(f"{folder.release}\n")
                    elif released is None and shown.get("joyadvanced") == 0:
                        released = when
                elif name == "writescript.cfg" and listed is not None and cfg is None:
                    with open(folder.path("writescript.cfg"), "rb") as f:
                        if f.read().endswith(b"joyadvanced 0\r\n"):
                            cfg = when
        if released is None or cfg is None:
            raise RuntimeError(f"flip {value} was not answered: the trigger listed at 1 "
                               f"{listed is not None}, the pass in the command file {cfg is not None}, "
                               f"the answer listed {answered is not None}, the trigger back at 0 "
                               f"{released is not None}; the log lists {darkplaces.listing(folder.log)}")
        rounds.append((written, listed, cfg, answered))
    return rounds, frames


def idle(closes, pid, prefix, seconds):
    server = wineserver_pid(prefix) if prefix else None
    start, helper0 = time.monotonic(), cpu_seconds(pid)
    server0 = cpu_seconds(server) if server else 0
    rewrites, deadline = 0, start + seconds
    while time.monotonic() < deadline:
        rewrites += sum(name == "helper.log" and closed for _, name, closed in closes.next(0.5))
    wall = time.monotonic() - start
    helper_cpu = (cpu_seconds(pid) - helper0) / wall * 100
    server_cpu = (cpu_seconds(server) - server0) / wall * 100 if server else None
    return helper_cpu, server_cpu, rewrites / wall


def percentile(values, share):
    ordered = sorted(values)
    return ordered[min(len(ordered) - 1, int(len(ordered) * share))]


class Floor:
    """The floor beside the engine: it reads the log once a dump, and ends
    when its standard input does."""

    def __init__(self, command, folder, windows):
        log = "Z:" + folder.log.replace("/", "\\") if windows else folder.log
        self.process = subprocess.Popen(
            ["timeout", "-s", "KILL", "120"] + shlex.split(command) + ["--dump", log],
            cwd=folder.game, env=dict(os.environ, WINEDEBUG="-all"), stdin=subprocess.PIPE,
            stdout=subprocess.DEVNULL, start_new_session=True)

    def quit(self):
        with contextlib.suppress(OSError):
            self.process.stdin.close()
        try:
            self.process.wait(timeout=20)
        except subprocess.TimeoutExpired:
            darkplaces.end_group(self.process)


def helper_round(folder, closes, command, options, prefix):
    helper = darkplaces.Helper(command, "bench.vsq", folder, windows=options.windows,
                               limit=options.seconds + 60)
    try:
        if not helper.wait_for("Running", 30):
            raise RuntimeError("the helper did not start")
        time.sleep(1)
        return idle(closes, helper_pid(helper), prefix, options.seconds / options.rounds)
    finally:
        helper.quit()


def floor_round(folder, closes, options, prefix):
    floor = Floor(options.floor, folder, options.windows)
    try:
        time.sleep(2)
        return idle(closes, program_pid(floor.process, "vostrel-wake-floor"), prefix,
                    options.seconds / options.rounds)
    finally:
        floor.quit()


def idle_rounds(folder, closes, command, options, prefix):
    """The helper's and the floor's CPU, each on its own beside the engine,
    taking turns, the helper first in every other round: [(helper, its
    server, floor, its server)] a round."""
    rounds = []
    for k in range(options.rounds):
        if k % 2 == 0:
            mine = helper_round(folder, closes, command, options, prefix)
            theirs = floor_round(folder, closes, options, prefix)
        else:
            theirs = floor_round(folder, closes, options, prefix)
            mine = helper_round(folder, closes, command, options, prefix)
        rounds.append((mine, theirs))
    return rounds


def run(fps, options, command):
    with tempfile.TemporaryDirectory(prefix="vostrel-bench-engine-") as root:
        folder = darkplaces.GameFolder(root, os.path.join(ROOT, "docs", "game-setup.md"))
        with open(folder.path("bench.vsq"), "w") as f:
            f.write(SCRIPT)
        limit = 2 * options.seconds + 30 * options.rounds + 120
        engine = darkplaces.start_engine(folder, fps=fps, transcript=None, limit=limit)
        if engine is None:
            raise RuntimeError("the engine did not start")
        helper = None
        closes = Writes(folder.game)
        try:
            helper = darkplaces.Helper(command, "bench.vsq", folder, windows=options.windows,
                                       limit=limit)
            if not helper.wait_for("Running", 30):
                raise RuntimeError("the helper did not start")
            time.sleep(1)
            rounds, frames = flips(folder, closes, options.seconds)
            helper.quit()
            helper = None
            turns = idle_rounds(folder, closes, command, options,
                                os.environ.get("WINEPREFIX") if options.windows else None)
        finally:
            closes.close()
            engine.quit()
            if helper:
                helper.quit()
    frame = statistics.median(frames)
    trip = [(answered - written) * 1000 for written, _, _, answered in rounds]
    share = [(cfg - listed) * 1000 for _, listed, cfg, _ in rounds]
    print(f"cl_maxfps {fps}: {1 / frame:.0f} frames a second ({frame * 1000:.1f} ms a frame)")
    print(f"  flips a minute:        {len(rounds) * 60 / options.seconds:.0f} "
          f"({len(rounds)} in {options.seconds} s, each answered)")
    print(f"  flip to answer:        median {statistics.median(trip):.1f} ms "
          f"({statistics.median(trip) / 1000 / frame:.1f} frames), "
          f"90% within {percentile(trip, 0.9):.1f} ms "
          f"({percentile(trip, 0.9) / 1000 / frame:.1f} frames)")
    print(f"  the helper's share:    median {statistics.median(share):.2f} ms, "
          f"90% within {percentile(share, 0.9):.2f} ms")
    print_idle(turns)


def print_idle(turns):
    """The medians of the rounds, and of the ratio of each round's helper
    (with its server) to the floor (with its)."""
    def median_of(pick):
        return statistics.median(pick(mine, theirs) for mine, theirs in turns)

    helper_cpu = median_of(lambda mine, _: mine[0])
    floor_cpu = median_of(lambda _, theirs: theirs[0])
    rate = median_of(lambda mine, _: mine[2])
    line = f"  CPU, no flips:         helper {helper_cpu:.3f}% of a core"
    if turns[0][0][1] is not None:
        helper_server = median_of(lambda mine, _: mine[1])
        floor_server = median_of(lambda _, theirs: theirs[1])
        line += (f", its Wine server {helper_server:.3f}% (together {helper_cpu + helper_server:.3f}%); "
                 f"floor {floor_cpu:.3f}%, its server {floor_server:.3f}% (together "
                 f"{floor_cpu + floor_server:.3f}%)")
        ratio = median_of(lambda mine, theirs: (mine[0] + mine[1]) / (theirs[0] + theirs[1]))
    else:
        line += f"; floor {floor_cpu:.3f}%"
        ratio = median_of(lambda mine, theirs: mine[0] / theirs[0])
    print(line + f" (the log rewritten {rate:.0f} times a second, {len(turns)} rounds each)")
    print(f"  against the floor:     {ratio:.2f}x (median of the rounds' ratios"
          + (", each with its server)" if turns[0][0][1] is not None else ")"), flush=True)


def main():
    parser = argparse.ArgumentParser()
    parser.add_argument("--windows", action="store_true",
                        help="the Windows helper under Wine (build-win, WINEPREFIX)")
    parser.add_argument("--fps", default="100,250", help="the engine's cl_maxfps, each in turn")
    parser.add_argument("--seconds", type=int, default=20)
    parser.add_argument("--rounds", type=int, default=3,
                        help="how many times the helper and the floor take turns")
    parser.add_argument("--helper", help="the command that runs the helper")
    parser.add_argument("--floor", help="the command that runs vostrel-wake-floor")
    options = parser.parse_args()
    missing = darkplaces.find_engine()[2]
    if missing:
        print(f"bench/engine.py: {missing}", file=sys.stderr)
        return 2
    command = options.helper or (
        f"wine {os.path.join(ROOT, 'build-win', 'vostrel-helper.exe')}" if options.windows
        else os.path.join(ROOT, "build", "vostrel-helper"))
    if not options.floor:
        options.floor = (
            f"wine {os.path.join(ROOT, 'build-win', 'bench', 'vostrel-wake-floor.exe')}"
            if options.windows else os.path.join(ROOT, "build", "bench", "vostrel-wake-floor"))
    for fps in options.fps.split(","):
        run(int(fps), options, command)
    return 0


if __name__ == "__main__":
    sys.exit(main())
