#!/usr/bin/env python3
"""Runs one end-to-end case: the real helper in a fresh directory.

A case file is made of sections, each opened by a line "--- NAME":

  --- log                 the console log the game has written (LF line ends;
                          "--- log crlf" writes CR LF)
  --- script              readscript.vsq (same crlf option)
  --- file PATH           a further file laid out before the run
  --- args                command-line arguments, one per line
  --- keys                what arrives on standard input, without the final
                          line end ("\\n" in it stands for a line feed)
  --- stdout              the expected standard output, exactly
  --- expect PATH         the expected bytes of a file after the run: every
                          line end there is CR LF; a last line ending in
                          "<noeol>" has none; "--- expect PATH absent" means
                          the file must not exist; a further word "windows"
                          or "posix" checks it only against that build
  --- status              the expected exit status

Sections not given are not laid out or not checked. Lines starting with
"#" before the first section are comments. A case is bytes: paths and
arguments reach the file system and the helper exactly as the case file
spells them (UTF-8, or any other bytes).
"""
import argparse
import contextlib
import os
import shlex
import subprocess
import sys
import tempfile

LOG_NAME = "helper.log"


def parse_case(text):
    sections = []
    current = None
    for line in text.split("\n"):
        if line.startswith("--- "):
            current = [line[4:].split(), []]
            sections.append(current)
        elif current is not None:
            current[1].append(line)
        elif line.strip() and not line.startswith("#"):
            raise SystemExit(f"text before the first section: {line!r}")
    result = []
    for words, lines in sections:
        while lines and lines[-1] == "":
            lines.pop()
        result.append((words, lines))
    return result


def body(lines, crlf=False):
    end = "\r\n" if crlf else "\n"
    return "".join(line + end for line in lines)


def expected_file(lines):
    if lines and lines[-1].endswith("<noeol>"):
        return body(lines[:-1], crlf=True) + lines[-1][: -len("<noeol>")]
    return body(lines, crlf=True)


def raw(text):
    """A path or argument read from the case, as the str that the file system
    and the command line turn back into the case's own bytes."""
    return os.fsdecode(text.encode("latin-1"))


def write(path, text):
    os.makedirs(os.path.dirname(path) or ".", exist_ok=True)
    with open(path, "wb") as out:
        out.write(text.encode("latin-1"))


def lay_out(sections, work, prefix):
    args, keys = [], b""
    for words, lines in sections:
        kind = words[0]
        crlf = "crlf" in words[1:]
        if kind == "log":
            write(os.path.join(prefix, "drive_c", LOG_NAME), body(lines, crlf))
        elif kind == "script":
            write(os.path.join(work, "readscript.vsq"), body(lines, crlf))
        elif kind == "file":
            write(os.path.join(work, raw(words[1])), body(lines, crlf))
        elif kind == "args":
            args = [raw(line) for line in lines]
        elif kind == "keys":
            keys = "\n".join(lines).replace("\\n", "\n").encode("latin-1")
    return args, keys


def check(sections, work, stdout, status, platform):
    failures = []
    other = {"windows": "posix", "posix": "windows"}[platform]
    for words, lines in sections:
        kind = words[0]
        if other in words[2:]:
            continue
        if kind == "stdout":
            want = body(lines)
            if stdout != want:
                failures.append(f"stdout differs:\n  want {want!r}\n  got  {stdout!r}")
        elif kind == "status":
            if status != int(lines[0]):
                failures.append(f"exit status: want {lines[0]}, got {status}")
        elif kind == "expect":
            path = os.path.join(work, raw(words[1]))
            if "absent" in words[2:]:
                if os.path.exists(path):
                    failures.append(f"{words[1]} exists but should not")
                continue
            if not os.path.exists(path):
                failures.append(f"{words[1]} was not written")
                continue
            with open(path, "rb") as f:
                got = f.read().decode("latin-1")
            want = expected_file(lines)
            if got != want:
                failures.append(f"{words[1]} differs:\n  want {want!r}\n  got  {got!r}")
    return failures


@contextlib.contextmanager
def pressed_keys(keys):
    """A pipe that already holds every key and its end when the helper starts,
    so which cycle reads which key never depends on timing."""
    read_end, write_end = os.pipe()
    os.write(write_end, keys)
    os.close(write_end)
    try:
        yield read_end
    finally:
        os.close(read_end)


def run_sections(sections, helper, prefix=None, timeout=20.0, platform="posix"):
    """Runs the helper on a parsed case; returns a list of failure texts."""
    with tempfile.TemporaryDirectory(prefix="vostrel-e2e-") as work:
        prefix = prefix or os.path.join(work, "prefix")
        log = os.path.join(prefix, "drive_c", LOG_NAME)
        if os.path.exists(log):
            os.remove(log)
        os.makedirs(os.path.dirname(log), exist_ok=True)
        args, keys = lay_out(sections, work, prefix)
        # Wine maps file names and the command line to Linux through the
        # locale's character set: UTF-8, as on every current desktop.
        env = dict(os.environ, WINEPREFIX=prefix, WINEDEBUG="-all", LC_ALL="C.UTF-8")
        command = shlex.split(helper) + args
        try:
            with pressed_keys(keys) as stdin:
                run = subprocess.run(command, cwd=work, stdin=stdin, capture_output=True,
                                     env=env, timeout=timeout)
        except subprocess.TimeoutExpired:
            return [f"the helper did not end within {timeout} s"]
        stdout = run.stdout.decode("latin-1").replace("\r\n", "\n")
        failures = check(sections, work, stdout, run.returncode, platform)
    if failures and run.stderr:
        failures.append("stderr: " + run.stderr.decode("latin-1"))
    return failures


def main():
    parser = argparse.ArgumentParser()
    parser.add_argument("--helper", required=True, help="command that runs the helper")
    parser.add_argument("--prefix", help="use this Wine prefix instead of a fresh directory")
    parser.add_argument("--timeout", type=float, default=20.0)
    parser.add_argument("--platform", choices=["posix", "windows"], default="posix",
                        help="the build the helper is, for expectations that differ")
    parser.add_argument("case")
    options = parser.parse_args()

    with open(options.case, encoding="latin-1") as f:
        sections = parse_case(f.read())
    failures = run_sections(sections, options.helper, options.prefix, options.timeout,
                            options.platform)
    for failure in failures:
        print("FAIL:", failure)
    return 1 if failures else 0


if __name__ == "__main__":
    sys.exit(main())
