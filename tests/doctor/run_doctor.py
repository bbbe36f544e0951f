#!/usr/bin/env python3
"""Runs vostrel-doctor on one case: a small console log, script and home
folder laid out in a fresh directory, and the findings expected.

A case file is made of sections, each opened by a line "--- NAME":

  --- log [crlf] [noeol] [escaped]
                     the console log, in the Wine prefix's drive_c (which is
                     C:\\ for the Windows build); "noeol" leaves the last line
                     without its line end, "escaped" reads \\xNN and \\0 in it;
                     "--- log directory" makes a directory there
  --- log as NAME    the console log under another name in drive_c
  --- home PATH      a file under HOME (Linux build only: the prefix search);
                     {home} in it stands for HOME
  --- appdata PATH   a file in the prefix user's %LOCALAPPDATA% (Windows
                     build only), last changed now
  --- env NAME VALUE an environment variable; {home} and {top} (the
                     directory that holds work, home and prefix) in VALUE
  --- link PATH TO   a symbolic link under HOME to TO (Linux build only)
  --- fifo PATH      a FIFO under HOME (Linux build only)
  --- script [crlf] [fifo]
                     readscript.vsq in the working directory; "fifo" makes
                     a FIFO there instead (Linux build only)
  --- file PATH [fifo]
                     a further file in the working directory, or a FIFO
  --- file PATH link TO
                     a symbolic link in the working directory to TO
                     ({top} in it stands for the case's top folder)
  --- dir PATH       a directory in the working directory
  --- args           command-line arguments, one per line
  --- cwd PATH       the doctor runs in this folder under the working
                     directory (made), not in the working directory itself
  --- unset          environment variables to remove, one per line
  --- only linux     the case holds for the Linux build only ("windows":
                     for the Windows build only)
  --- watch KIND     once the doctor says it is watching, the log is changed
                     every 100 ms until it ends: "rewrite" or "append"
  --- stdout         the expected standard output; a line starting with
                     "linux: " or "windows: " is expected from that build
                     only; {log}, {cfg} (writescript.cfg in the working
                     directory), {home} and {top} stand for the paths as
                     that build shows them, and {*} for any text

Paths, arguments and values are the case's own bytes (UTF-8 for names in
any language).
  --- status         the expected exit status

Every file laid out was last changed 2.5 hours before the run, and every
case checks that the doctor left every file and folder as it was.
"""
import argparse
import os
import re
import shlex
import stat
import subprocess
import sys
import tempfile
import threading
import time

sys.path.insert(0, os.path.join(os.path.dirname(__file__), "..", "e2e"))
import run_case  # noqa: E402

AGE = 9000  # seconds: shown as "2 h"


def log_bytes(words, lines):
    text = run_case.body(lines, "crlf" in words)
    if "noeol" in words:
        text = text[: -2 if "crlf" in words else -1]
    if "escaped" in words:
        text = text.encode("latin-1").decode("unicode_escape")
    return text


def log_path(sections, prefix):
    for words, _ in sections:
        if words[0] == "log" and "as" in words:
            return os.path.join(prefix, "drive_c", words[words.index("as") + 1])
    return os.path.join(prefix, "drive_c", "helper.log")


def lay_out(sections, work, prefix, home, windows, made):
    args, unset = [], []
    log = log_path(sections, prefix)
    for words, lines in sections:
        kind = words[0]
        if kind == "log" and "directory" in words:
            os.makedirs(log)
        elif kind == "log":
            run_case.write(log, log_bytes(words, lines))
        elif kind == "home" and not windows:
            text = run_case.body(lines).replace("{home}", home)
            run_case.write(os.path.join(home, " ".join(words[1:])), text)
        elif kind == "appdata" and windows:
            path = os.path.join(run_case.local_app_data(prefix), run_case.raw(words[1]))
            made.append(path)
            run_case.write(path, run_case.body(lines))
        elif kind == "link" and not windows:
            os.makedirs(os.path.dirname(os.path.join(home, words[1])), exist_ok=True)
            os.symlink(words[2], os.path.join(home, words[1]))
        elif kind == "fifo" and not windows:
            path = os.path.join(home, " ".join(words[1:]))
            os.makedirs(os.path.dirname(path), exist_ok=True)
            os.mkfifo(path)
        elif kind == "file" and words[2:3] == ["link"]:
            target = run_case.raw(" ".join(words[3:])).replace("{top}", os.path.dirname(work))
            os.symlink(target, os.path.join(work, run_case.raw(words[1])))
        elif kind == "script":
            run_case.lay_out_file(os.path.join(work, "readscript.vsq"), lines, words[1:])
        elif kind == "file":
            run_case.lay_out_file(os.path.join(work, run_case.raw(words[1])), lines, words[2:])
        elif kind == "dir":
            os.makedirs(os.path.join(work, run_case.raw(words[1])), exist_ok=True)
        elif kind == "args":
            args = [run_case.raw(line) for line in lines]
        elif kind == "unset":
            unset = lines
    return args, unset


def age_everything(*roots):
    then = time.time() - AGE
    for root in roots:
        for folder, _, files in os.walk(root):
            for name in files:
                os.utime(os.path.join(folder, name), (then, then))


def snapshot(roots, leave_out):
    """Every entry under the roots: its kind, size, time and bytes."""
    seen = {}
    for root in roots:
        for folder, folders, files in os.walk(root):
            for name in folders + files:
                path = os.path.join(folder, name)
                if path in leave_out:
                    continue
                info = os.lstat(path)
                data = None
                if name in files and stat.S_ISREG(info.st_mode):
                    with open(path, "rb") as f:
                        data = f.read()
                seen[path] = (info.st_mode, info.st_size, info.st_mtime_ns, data)
    return seen


def expected(sections, windows, places):
    want = None
    for words, lines in sections:
        if words[0] != "stdout":
            continue
        want = []
        for line in lines:
            for build, mine in (("linux: ", not windows), ("windows: ", windows)):
                if line.startswith(build):
                    line = line[len(build):] if mine else None
                    break
            if line is None:
                continue
            for key, value in places.items():
                line = line.replace("{" + key + "}", value)
            want.append(line)
    return want


def change_log(path, kind, stop):
    """Plays a game writing its log: in place, or only at its end."""
    count = 0
    while not stop.is_set():
        count += 1
        if kind == "rewrite":
            with open(path, "r+b") as log:
                log.write(b"joyadvanced     :        %d\n" % (count % 2))
        else:
            with open(path, "ab") as log:
                log.write(b"] echo %d\n" % count)
        stop.wait(0.1)


def run(command, cwd, env, watch, log, timeout):
    """Runs the doctor; returns (stdout lines, exit status)."""
    process = subprocess.Popen(command, cwd=cwd, env=env, stdin=subprocess.DEVNULL,
                               stdout=subprocess.PIPE, stderr=subprocess.DEVNULL)
    timer = threading.Timer(timeout, process.kill)
    timer.start()
    stop = threading.Event()
    writer = None
    lines = []
    try:
        for raw in process.stdout:
            line = raw.decode("latin-1").rstrip("\r\n")
            lines.append(line)
            if watch and writer is None and line.startswith("note: watching"):
                writer = threading.Thread(target=change_log, args=(log, watch, stop))
                writer.start()
        status = process.wait()
    finally:
        stop.set()
        timer.cancel()
        if writer:
            writer.join()
    return lines, status


def same_lines(want, got):
    if len(want) != len(got):
        return False
    for pattern, line in zip(want, got):
        if not re.fullmatch(".*".join(map(re.escape, pattern.split("{*}"))), line):
            return False
    return True


def run_sections(sections, doctor, windows, prefix=None, timeout=60.0):
    build = "windows" if windows else "linux"
    if any(words[0] == "only" and words[1] != build for words, _ in sections):
        return []
    with tempfile.TemporaryDirectory(prefix="vostrel-doctor-") as top:
        top = os.path.realpath(top)
        work, home = os.path.join(top, "work"), os.path.join(top, "home")
        prefix = prefix or os.path.join(top, "prefix")
        log = log_path(sections, prefix)
        run_case.clear_log_names(os.path.dirname(log))
        for folder in (work, home, os.path.dirname(log)):
            os.makedirs(folder, exist_ok=True)
        made = []
        try:
            return run_laid_out(sections, doctor, windows, top, work, home, prefix, log, made, timeout)
        finally:
            run_case.clear_log_names(os.path.dirname(log))
            for path in made:
                run_case.clear(path)


def run_laid_out(sections, doctor, windows, top, work, home, prefix, log, made, timeout):
    """Runs the doctor on a case laid out; returns a list of failure texts."""
    args, unset = lay_out(sections, work, prefix, home, windows, made)
    age_everything(work, home, *([] if windows else [prefix]))
    if windows and os.path.exists(log):
        os.utime(log, (time.time() - AGE, time.time() - AGE))
    env = run_case.program_environment(prefix)
    if not windows:
        env["HOME"] = home
    for words, _ in sections:
        if words[0] == "env":
            env[words[1]] = run_case.raw(" ".join(words[2:])).replace("{home}", home).replace("{top}", top)
    for name in unset:
        env.pop(name, None)
    cwd = next((os.path.join(work, run_case.raw(words[1])) for words, _ in sections if words[0] == "cwd"), work)
    os.makedirs(cwd, exist_ok=True)
    places = {"log": "C:\\helper.log" if windows else log,
              "cfg": run_case.wine_path(cwd) + "\\writescript.cfg" if windows
              else cwd + "/writescript.cfg",
              "home": home, "top": top}
    # As the output is read: its bytes, one character each.
    places = {key: os.fsencode(value).decode("latin-1") for key, value in places.items()}
    watch = next((words[1] for words, _ in sections if words[0] == "watch"), None)
    # The shared prefix of the Windows tests holds Wine's own files,
    # which Wine itself changes.
    watched = [work, home] + ([os.path.dirname(log)] if not windows else [])
    # The log a watch case changes, and the doctor's own folder, where the
    # Windows build finds out whether it could make writescript.cfg by
    # making and removing a file (which changes the folder's time).
    leave_out = {log if watch else None, cwd}
    before = snapshot(watched, leave_out)
    try:
        lines, status = run(shlex.split(doctor) + args, cwd, env, watch, log, timeout)
    except OSError as error:
        return [f"cannot run the doctor: {error}"]
    changed = sorted(set(before.items()) ^ set(snapshot(watched, leave_out).items()))
    failures = []
    if changed:
        failures.append("the doctor changed files: " + ", ".join(sorted({path for path, _ in changed})))
    want = expected(sections, windows, places)
    if want is not None and not same_lines(want, lines):
        failures.append("stdout differs:\n  want:\n    " + "\n    ".join(want) +
                        "\n  got:\n    " + "\n    ".join(lines))
    for words, body in sections:
        if words[0] == "status" and status != int(body[0]):
            failures.append(f"exit status: want {body[0]}, got {status}")
    return failures


def main():
    parser = argparse.ArgumentParser()
    parser.add_argument("--doctor", required=True, help="command that runs vostrel-doctor")
    parser.add_argument("--windows", action="store_true", help="the doctor is the Windows build")
    parser.add_argument("--prefix", help="use this Wine prefix instead of a fresh directory")
    parser.add_argument("case")
    options = parser.parse_args()
    with open(options.case, encoding="latin-1") as f:
        sections = run_case.parse_case(f.read())
    failures = run_sections(sections, options.doctor, options.windows, options.prefix)
    for failure in failures:
        print("FAIL:", failure)
    return 1 if failures else 0


if __name__ == "__main__":
    sys.exit(main())
