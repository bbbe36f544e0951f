#!/usr/bin/env python3
"""Runs two builds of the helper, the checker and the doctor on the same
random scripts and logs and reports every difference in what they print,
write and exit with: the check that a change meant to keep behaviour did.

    tools/differential.py OLD NEW [--cases N] [--series S] [--wine PREFIX]

OLD and NEW are build folders (build, build-win). With --wine the programs
are the .exe files of Windows builds, run under Wine in PREFIX (one
initialised with wineboot, as tools/test-windows.sh makes). Each case is a
fresh folder: readscript.vsq, the console log helper.log (named by
VOSTREL_LOG), and a space then q on standard input, so that the helper
makes one pass and ends. Exits 1 when any case differs, and prints the
first few.
"""
import argparse
import os
import random
import re
import subprocess
import sys
import tempfile

sys.path.insert(0, os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "tests", "e2e"))
from run_case import fixed_names, listing_line  # noqa: E402

NAMES = fixed_names()
EXTRA = ["sv_gravity", "cl_x", "abcdefghijklmnop", "sv_%s%n", "Joyadvaxisx"]
WORDS = ["set", "cache", "read", "write", "send", "open", "if", "else", "endif", "SEND", "sendx", "", ";"]
ODD = ["\t", "  ", "\r", "\x00", "\x1b[31m", "\xc3\xbc", "\xd0\x98", "\xff", "%s", "%n", "[", "]", "..", "/"]


def number(rng):
    return rng.choice([str(rng.randint(-3, 12)), str(rng.randint(0, 101)), "2147483647", "-2147483648",
                       "4294967296", "#" + str(rng.randint(0, 8)), "@" + str(rng.randint(0, 8)), "x", ""])


def expression(rng):
    parts = [number(rng)]
    for _ in range(rng.randint(0, 2)):
        parts += [rng.choice(["+", "-", "*", "/", "%"]), number(rng)]
    return rng.choice(["", " "]).join(parts)


def text(rng):
    pieces = []
    for _ in range(rng.randint(0, 5)):
        pieces.append(rng.choice(["hello", "#" + str(rng.randint(0, 9)), "@" + str(rng.randint(0, 9)),
                                  "[#" + str(rng.randint(0, 9)) + "]", "[", "]", " ", rng.choice(ODD),
                                  rng.choice(NAMES)]))
    return "".join(pieces)


def statement(rng):
    word = rng.choice(WORDS)
    if word in ("set", "cache"):
        return f"{word} #{rng.randint(-1, 102)} {expression(rng)}"
    if word == "read":
        return f"read #{rng.randint(5, 102)} {rng.choice(NAMES + EXTRA)}"
    if word in ("write", "send", "SEND", "sendx"):
        return f"{word} {text(rng)}"
    if word == "open":
        mode = rng.choice(["a:", "w:", "x:", ""])
        return f"open #{rng.randint(0, 10)} {mode}{rng.choice(['out.txt', 'sub/o.txt', '../o.txt', 'ü.txt'])}"
    if word == "if":
        return f"if {rng.choice(['#', '@', ''])}{rng.randint(0, 8)} {rng.choice(['=', '>', '<', '!', ''])} {number(rng)}"
    if word in ("else", "endif"):
        return word
    if word == ";":
        return "; " + text(rng)
    return rng.choice([str(rng.randint(1, 9)) + " " + text(rng), text(rng)])


def script(rng):
    """Random lines, and gotos that only jump forward (a script that jumps
    back for ever stays in its pass by design)."""
    lines = [statement(rng) for _ in range(rng.randint(1, 25))]
    for k in range(rng.randint(0, 3)):
        at = rng.randint(0, len(lines))
        name = rng.choice(["start", "end", "a"]) + str(k)
        lines.insert(at, ":" + name)
        if rng.random() < 0.8:
            lines.insert(rng.randint(0, at), "goto " + name)
    end = rng.choice(["\n", "\r\n"])
    body = end.join(lines) + rng.choice([end, ""])
    if rng.random() < 0.1:
        body = "\xef\xbb\xbf" + body
    return body.encode("latin-1")


def log(rng):
    lines = []
    for _ in range(rng.randint(0, 4)):
        lines.append(rng.choice(["Execing writescript.cfg", "]set x 1", text(rng)]))
    # All seven, as the game lists them: the helper waits for a missing one.
    # The trigger is never 2, which runs a pass every cycle until q: how
    # many come first is the machine's timing.
    for name in NAMES:
        value = rng.choice([0, rng.randint(-5, 12), 2147483647, -2147483648])
        if name == NAMES[0] and value == 2:
            value = 1
        lines.append(listing_line(name, value))
    for name in EXTRA:
        if rng.random() < 0.3:
            lines.append(listing_line(name, rng.randint(-9, 900)))
    rng.shuffle(lines) if rng.random() < 0.2 else None
    end = rng.choice(["\n", "\r\n"])
    return (end.join(lines) + end).encode("latin-1")


class Build:
    def __init__(self, folder, wine):
        suffix = ".exe" if wine else ""
        folder = os.path.abspath(folder)
        self.helper = os.path.join(folder, "vostrel-helper" + suffix)
        self.check = os.path.join(folder, "tools", "check", "vostrel-check" + suffix)
        self.doctor = os.path.join(folder, "tools", "doctor", "vostrel-doctor" + suffix)
        self.wine = wine

    def command(self, program, *args):
        return (["wine", program] if self.wine else [program]) + list(args)


def files_of(folder):
    found = {}
    for top, _, names in os.walk(folder):
        for name in names:
            path = os.path.join(top, name)
            with open(path, "rb") as f:
                found[os.path.relpath(path, folder)] = f.read()
    return found


def normalised(output, work):
    """Output without what differs from run to run: the case's folder (as
    Wine spells it too) and the doctor's age of the log."""
    for spelling in (work, "Z:" + work.replace("/", "\\")):
        output = output.replace(os.fsencode(spelling), b"{work}")
    return re.sub(rb"last changed \d+ s ago", b"last changed N s ago", output)


def run_case(build, script_bytes, log_bytes, environment):
    results = []
    with tempfile.TemporaryDirectory(prefix="vostrel-diff-") as work:
        with open(os.path.join(work, "readscript.vsq"), "wb") as f:
            f.write(script_bytes)
        with open(os.path.join(work, "helper.log"), "wb") as f:
            f.write(log_bytes)
        runs = [("helper", build.command(build.helper), b" q"),
                ("check", build.command(build.check, "readscript.vsq"), b""),
                ("doctor", build.command(build.doctor, "readscript.vsq"), b"")]
        for name, command, keys in runs:
            try:
                done = subprocess.run(command, cwd=work, input=keys, capture_output=True, timeout=5,
                                      env=environment)
                output = normalised(done.stdout, work)
                results.append((name, done.returncode, output))
            except subprocess.TimeoutExpired:
                results.append((name, "timeout", b""))
        results.append(("files", 0, repr(sorted(files_of(work).items())).encode()))
    return results


def main():
    parser = argparse.ArgumentParser()
    parser.add_argument("old")
    parser.add_argument("new")
    parser.add_argument("--cases", type=int, default=500)
    parser.add_argument("--series", type=int, default=1)
    parser.add_argument("--wine")
    options = parser.parse_args()
    environment = dict(os.environ, LC_ALL="C.UTF-8")
    if options.wine:
        environment.update(WINEPREFIX=options.wine, WINEDEBUG="-all")
    old, new = Build(options.old, bool(options.wine)), Build(options.new, bool(options.wine))
    environment["VOSTREL_LOG"] = "helper.log"
    rng = random.Random(options.series)
    differences = 0
    for k in range(options.cases):
        script_bytes, log_bytes = script(rng), log(rng)
        before = run_case(old, script_bytes, log_bytes, environment)
        after = run_case(new, script_bytes, log_bytes, environment)
        if before != after:
            differences += 1
            if differences <= 3:
                print(f"case {k} differs:\n  script {script_bytes!r}\n  log {log_bytes!r}")
                for b, a in zip(before, after):
                    if b != a:
                        print(f"  {b[0]}: old {b[1:]!r}\n  {' ' * len(str(b[0]))}  new {a[1:]!r}")
    print(f"{options.cases} cases, {differences} with a difference")
    return 1 if differences else 0


if __name__ == "__main__":
    sys.exit(main())
