#!/usr/bin/env python3
"""The helper on a disk that fills up and files that turn read-only.

The working directory is a small tmpfs of its own, filled until exactly one
page is left, so that a pass runs out of room in the middle of a line of the
command file and of a slot file. What the console reports as written must be
whole in its file, what failed must have left its file as it was, and once
there is room again the next pass must write whole lines, none glued to a
broken one. Then each file is made immutable (chattr +i). A slot on
/dev/full fails in every pass.

Mounting and chattr need root: without it the test says "skipped: needs
root" and ends with status 77. For the Windows build under Wine the tmpfs is
the drive F:, a dosdevices link in the prefix, and the helper runs there.
"""
import argparse
import contextlib
import os
import shlex
import shutil
import subprocess
import sys
import tempfile
import time

sys.path.insert(0, os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "e2e"))
from run_case import Output, program_environment, usual_text, wine_path

SKIPPED = 77
PAGE = 4096
# Each write line is 60 characters and CR LF: 66 of them fill a page but
# for 4 bytes, and the 67th runs out of room after those 4.
WRITES = 67
TEXT = "W" * 55
LAID_SLOT = ("S" * 79 + "\r\n") * 50  # 4050 bytes: a page with 46 to spare
SLOT_LINE = "L43 " + "A" * 60          # more than the 46 bytes to spare
# Written off the full disk: the line that marks the end of each pass.
END = "Write operation successful:\tend of pass"

LOG = usual_text({"joyadvaxisx": 3, "joyadvaxisy": 5})


def script(slot, full, marks):
    lines = [f"open #1 a:{slot}", f"open #2 a:{full}", f"open #3 a:{marks}"]
    lines += [f"write w{k:03d} {TEXT}" for k in range(WRITES)]
    lines += ["set #2 123456789", f"1 {SLOT_LINE}", "send is #2", "2 on a full device", "3 end of pass"]
    return "".join(line + "\n" for line in lines)


def command_file(lines):
    return "".join(line + "\r\n" for line in lines)


WHOLE = [f"w{k:03d} {TEXT}" for k in range(WRITES)]
OPENED = ["Open operation successful:\t{slot}", "Open operation successful:\t{full}",
          "Open operation successful:\t{marks}"]


def expected_pass(fits, set_written, slot_written):
    """The console lines of one pass."""
    lines = [f"Write operation successful:\t{line}" for line in WHOLE[:fits]]
    lines += ["Write operation successful:\tError writing file."] * (WRITES - fits)
    if set_written:
        lines.append("Set operation successful:\tjoyadvaxisy 123456789")
    else:
        lines += ["Error writing writescript.", "Set operation returned failure."]
    lines.append("Write operation successful:\t" + (SLOT_LINE if slot_written else "Error writing file."))
    lines.append("is " + ("123456789" if set_written else "5"))
    lines += ["Write operation successful:\tError writing file.", END]
    return lines


def fill(disk):
    """Fills the disk but for exactly one page; returns the filler files."""
    fillers = []
    while True:
        path = os.path.join(disk, f"filler{len(fillers):04d}")
        fillers.append(path)
        try:
            with open(path, "wb") as out:
                out.write(b"F" * PAGE)
        except OSError:
            break
    os.remove(fillers.pop(-2))
    return fillers


def shown(text):
    """Text for a failure message: its start and end when it is long."""
    return repr(text) if len(text) <= 400 else repr(text[:150]) + " ... " + repr(text[-250:])


def read(path):
    with open(path, "rb") as f:
        return f.read().decode("latin-1")


class Run:
    def __init__(self, command, cwd, env, timeout):
        self.deadline = time.monotonic() + timeout
        self.process = subprocess.Popen(command, cwd=cwd, stdin=subprocess.PIPE, stdout=subprocess.PIPE,
                                        stderr=subprocess.DEVNULL, env=env)
        self.output = Output(self.process.stdout)
        self.failures = []

    def press(self, keys):
        self.process.stdin.write(keys.encode())
        self.process.stdin.flush()

    def expect_lines(self, what, lines, names):
        wanted = "".join(line.format(**names) + "\n" for line in lines)
        got = self.output.take_through(wanted.splitlines()[-1] + "\n", self.deadline)
        if got is None:
            self.failures.append(f"{what}: no end in the output\n  got  {shown(self.output.text())}")
        elif got != wanted:
            self.failures.append(f"{what}: console differs\n  want {shown(wanted)}\n  got  {shown(got)}")
        return got is not None

    def check_file(self, what, path, want):
        got = read(path)
        if got != want:
            self.failures.append(f"{what}: {os.path.basename(path)} differs\n  want {shown(want)}\n  got  {shown(got)}")

    def end(self):
        with contextlib.suppress(BrokenPipeError):
            self.press("q")
            self.process.stdin.close()
        try:
            self.process.wait(timeout=max(self.deadline - time.monotonic(), 0.1))
        except subprocess.TimeoutExpired:
            self.failures.append("the helper did not end in time")
            self.process.kill()
            self.process.wait()
        self.output.reader.join()
        self.process.stdout.close()


def play(run, disk, fillers, names):
    cfg = os.path.join(disk, "writescript.cfg")
    slot_path = os.path.join(disk, "slot.txt")
    opened = ["Vostrel Helper Running (Press Q to Quit)"]
    if not run.expect_lines("start-up", opened, names):
        return

    run.press(" ")
    if not run.expect_lines("full disk", OPENED + expected_pass(WRITES - 1, False, False), names):
        return
    run.check_file("full disk", cfg, command_file(WHOLE[:WRITES - 1]))
    run.check_file("full disk", slot_path, LAID_SLOT)

    for path in fillers:
        os.remove(path)
    run.press(" ")
    if not run.expect_lines("room again", OPENED + expected_pass(WRITES, True, True), names):
        return
    run.check_file("room again", cfg, command_file(WHOLE + ["joyadvaxisy 123456789"]))
    run.check_file("room again", slot_path, LAID_SLOT + SLOT_LINE + "\r\n")

    before_cfg, before_slot = read(cfg), read(slot_path)
    for path in (cfg, slot_path):
        subprocess.run(["chattr", "+i", path], check=True)
    lines = ["Open operation returned failure, unable to open {slot}."] + OPENED[1:]
    lines += ["Write operation successful:\tError opening file."] * WRITES
    lines += ["Error opening writescript.", "Set operation returned failure.",
              "Write operation successful:\tError opening file.", "Error opening file.",
              "Write operation successful:\tError writing file.", END]
    run.press(" ")
    if run.expect_lines("immutable", lines, names):
        run.check_file("immutable", cfg, before_cfg)
        run.check_file("immutable", slot_path, before_slot)


def can_mount(path):
    """Root in a container may still be kept from mounting."""
    mounted = subprocess.run(["mount", "-t", "tmpfs", "-o", "size=64k", "tmpfs", path],
                             stderr=subprocess.DEVNULL).returncode == 0
    if mounted:
        subprocess.run(["umount", path], check=True)
    return mounted


@contextlib.contextmanager
def tmpfs(path, size):
    subprocess.run(["mount", "-t", "tmpfs", "-o", f"size={size}", "tmpfs", path], check=True)
    try:
        yield path
    finally:
        for name in os.listdir(path):
            subprocess.run(["chattr", "-i", os.path.join(path, name)], stderr=subprocess.DEVNULL)
        subprocess.run(["umount", path], check=False)


def main():
    parser = argparse.ArgumentParser()
    parser.add_argument("--helper", required=True, help="command that runs the helper")
    parser.add_argument("--platform", choices=["posix", "windows"], default="posix")
    parser.add_argument("--prefix", help="the Wine prefix to use instead of a fresh one")
    parser.add_argument("--timeout", type=float, default=40.0)
    options = parser.parse_args()
    if os.geteuid() != 0:
        print("skipped: needs root")
        return SKIPPED
    for tool in ("mount", "umount", "chattr"):
        if shutil.which(tool) is None:
            print(f"skipped: no {tool}")
            return SKIPPED

    with tempfile.TemporaryDirectory(prefix="vostrel-faults-") as work:
        prefix = options.prefix or os.path.join(work, "prefix")
        os.makedirs(os.path.join(prefix, "drive_c"), exist_ok=True)
        disk = os.path.join(work, "disk")
        os.mkdir(disk)
        if not can_mount(disk):
            print("skipped: cannot mount a tmpfs here")
            return SKIPPED
        log = os.path.join(work, "helper.log")
        with open(log, "w") as out:
            out.write(LOG)
        env = program_environment(prefix)
        windows = options.platform == "windows"
        env["VOSTREL_LOG"] = wine_path(log) if windows else log
        marks = os.path.join(work, "marks.txt")
        names = {"slot": "slot.txt", "full": "/dev/full", "marks": marks}
        # The device and the marks lie outside the helper's folder, in
        # folders the player lets the script write in.
        folders = ["/dev", work]
        if windows:
            names = {"slot": "slot.txt", "full": "Z:\\dev\\full", "marks": wine_path(marks)}
            folders = ["Z:\\dev", wine_path(work)]
        command = shlex.split(options.helper)
        for folder in folders:
            command += ["--write-folder", folder]
        with contextlib.ExitStack() as stack:
            stack.enter_context(tmpfs(disk, "64k"))
            with open(os.path.join(disk, "readscript.vsq"), "w") as out:
                out.write(script(**names))
            with open(os.path.join(disk, "slot.txt"), "w", newline="") as out:
                out.write(LAID_SLOT)
            fillers = fill(disk)
            run = Run(command, disk, env, options.timeout)
            try:
                play(run, disk, fillers, names)
            finally:
                run.end()
    for failure in run.failures:
        print("FAIL:", failure)
    return 1 if run.failures else 0


if __name__ == "__main__":
    sys.exit(main())
