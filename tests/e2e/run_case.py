#!/usr/bin/env python3
"""Runs one end-to-end case: the real helper in a fresh directory.

A case file is made of sections, each opened by a line "--- NAME":

  --- log                 the console log the game has written (LF line ends;
                          "--- log crlf" writes CR LF)
  --- script              readscript.vsq (same crlf option; "bom" on either
                          puts a UTF-8 byte-order mark first)
  --- file PATH           a further file laid out before the run
  --- symlink PATH TARGET a symbolic link in the helper's folder
  --- args                command-line arguments, one per line
  --- keys                what arrives on standard input, without the final
                          line end ("\\n" in it stands for a line feed)
  --- steps               what happens while the helper runs, one step a
                          line, in order (see below); instead of "keys"
  --- stdout              the expected standard output, exactly
  --- expect PATH         the expected bytes of a file after the run: every
                          line end there is CR LF; a last line ending in
                          "<noeol>" has none; "--- expect PATH absent" means
                          the file must not exist; a further word "windows"
                          or "posix" checks it only against that build
  --- status              the expected exit status

"--- log fifo" and "--- script fifo" make a FIFO in place of the file.

"usual" among the words of a section that lays out a file (log, file,
prefix, appdata) makes it the usual console log, usual.log beside this
file (the trigger and the six axes, all 0), and its lines say only what
differs, a "NAME VALUE" each:

  --- log usual
  joyadvaxisx 3

The console log's place:

  --- log NAME            the log under another name in drive_c, such as
                          HELPER.LOG (the same options)
  --- prefix PATH         a further file in the Wine prefix
  --- link PATH TARGET    a symbolic link in the Wine prefix
  --- appdata PATH        a file in the prefix user's %LOCALAPPDATA%
  --- env NAME VALUE      an environment variable for the helper ({work}
                          and {prefix} stand for those folders)
  --- unset NAME          an environment variable the helper must not have
                          (WINEPREFIX is otherwise the case's prefix)
  --- only BUILD          the case holds for that build alone (posix or
                          windows)

Every file and link laid out in the prefix is removed after the run.
Sections not given are not laid out or not checked. Lines starting with
"#" before the first section are comments. A case is bytes: paths and
arguments reach the file system and the helper exactly as the case file
spells them (UTF-8, or any other bytes).

Steps play the game's and the player's part while the helper runs. Files
named in them are the ones "--- file" laid out:

  wait TEXT               until the output, from where the last wait
                          matched, holds TEXT
  press KEY...            keys on standard input: a character, or "space"
  replace-log FILE        a new log with FILE's bytes renamed over the log
  delete-log [NAME]       the log removed
  create-log FILE [NAME]  the log made anew with FILE's bytes (under NAME
                          in drive_c, when given)
  replace-script FILE     the same for readscript.vsq, as an editor that
  edit-script FILE        saves by renaming, or one that writes in place
  swap-for-link FILE TARGET  FILE renamed to FILE.old and a symbolic link
                          to TARGET put in its place, in the helper's folder
  settle                  a quarter of a second: after its last report line
                          a pass still reads the script to its end, and an
                          edit in place must not come while it does

After the last step standard input ends.
"""
import argparse
import contextlib
import os
import shlex
import subprocess
import sys
import tempfile
import threading
import time

LOG_NAME = "helper.log"
USUAL_LOG = os.path.join(os.path.dirname(os.path.abspath(__file__)), "usual.log")


def listing_line(name, value):
    """A console variable's listing line as the game writes it, without its
    line end: the name, blanks to 15 characters, " :", eight blanks and the
    value."""
    return name.ljust(15) + " :        " + str(value)


def fixed_names():
    """The seven console variables every refresh reads, #0 to #6, as
    usual.log lists them."""
    with open(USUAL_LOG, encoding="latin-1") as usual:
        return [line.split()[0] for line in usual.read().splitlines()]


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
        if "usual" in words[1:]:
            words.remove("usual")
            lines = usual_log(lines)
        result.append((words, lines))
    return result


def usual_log(changes):
    """The lines of usual.log, each NAME of changes ("NAME VALUE") showing
    its VALUE in place of the usual one."""
    values = dict(change.split(None, 1) for change in changes)
    with open(USUAL_LOG, encoding="latin-1") as usual:
        lines = usual.read().splitlines()
    for i, line in enumerate(lines):
        name = line.split()[0]
        if name in values:
            lines[i] = line[: line.rindex(" ") + 1] + values.pop(name)
    if values:
        raise SystemExit(f"not in usual.log: {' '.join(values)}")
    return lines


def usual_text(values=None, line_end="\n"):
    """usual.log as one text for a harness's own log: the value of each NAME
    of values ({NAME: VALUE}) in place of the usual one, each line ended by
    line_end."""
    lines = usual_log([f"{name} {value}" for name, value in (values or {}).items()])
    return "".join(line + line_end for line in lines)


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


def lay_out_file(path, lines, options):
    """A file of the case's lines: "crlf" line ends, a UTF-8 "bom", a
    "fifo" instead, or the text saved as "utf-16le" or "utf-16be" (with
    "bom", its mark first)."""
    codec = next((c for c in ("utf-16le", "utf-16be") if c in options), None)
    if "fifo" in options:
        os.mkfifo(path)
    elif codec:
        text = body(lines, "crlf" in options).encode("latin-1").decode("utf-8")
        os.makedirs(os.path.dirname(path) or ".", exist_ok=True)
        with open(path, "wb") as out:
            out.write((("\ufeff" if "bom" in options else "") + text).encode(codec))
    else:
        mark = "\xef\xbb\xbf" if "bom" in options else ""
        write(path, mark + body(lines, "crlf" in options))


def clear(path):
    """Removes what an earlier case left at path: a file, a FIFO or a directory."""
    if os.path.isdir(path) and not os.path.islink(path):
        os.rmdir(path)
    elif os.path.lexists(path):
        os.remove(path)


def local_app_data(prefix):
    """The prefix user's AppData\\Local: Wine names the user's folder after
    the Linux user."""
    users = os.path.join(prefix, "drive_c", "users")
    names = [name for name in sorted(os.listdir(users)) if name != "Public"] if os.path.isdir(users) else []
    if not names:
        raise SystemExit(f"no user folder in {users}")
    return os.path.join(users, names[0], "AppData", "Local")


def log_names(words):
    """The log's name in drive_c and the options of a "--- log" section."""
    options = [word for word in words if word in ("crlf", "fifo", "bom")]
    names = [word for word in words if word not in options]
    return (names[0] if names else LOG_NAME), options


def lay_out(sections, work, prefix, made):
    """Lays the case out; every path made in the prefix is added to made."""
    args, keys = [], b""
    for words, lines in sections:
        kind = words[0]
        crlf = "crlf" in words[1:]
        if kind == "log":
            name, options = log_names(words[1:])
            path = os.path.join(prefix, "drive_c", name)
            made.append(path)
            lay_out_file(path, lines, options)
        elif kind in ("prefix", "appdata"):
            top = prefix if kind == "prefix" else local_app_data(prefix)
            path = os.path.join(top, raw(words[1]))
            made.append(path)
            write(path, body(lines, crlf))
        elif kind == "link":
            path = os.path.join(prefix, words[1])
            os.makedirs(os.path.dirname(path), exist_ok=True)
            made.append(path)
            os.symlink(words[2], path)
        elif kind == "script":
            lay_out_file(os.path.join(work, "readscript.vsq"), lines, words[1:])
        elif kind == "file":
            write(os.path.join(work, raw(words[1])), body(lines, crlf))
        elif kind == "symlink":
            os.symlink(raw(words[2]), os.path.join(work, raw(words[1])))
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


class Output:
    """Standard output of a running helper, gathered as it arrives."""

    def __init__(self, stream):
        self.data = b""
        self.matched = 0
        self.changed = threading.Condition()
        self.reader = threading.Thread(target=self._gather, args=(stream,), daemon=True)
        self.reader.start()

    def _gather(self, stream):
        while True:
            chunk = os.read(stream.fileno(), 4096)
            with self.changed:
                self.data += chunk
                self.changed.notify_all()
            if not chunk:
                return

    def text(self):
        return self.data.decode("latin-1").replace("\r\n", "\n")

    def wait_for(self, wanted, deadline):
        """True once wanted follows the last match; False at the deadline."""
        return self.take_through(wanted, deadline) is not None

    def take_through(self, wanted, deadline):
        """The output from the last match up to and including wanted, or None
        at the deadline."""
        with self.changed:
            while True:
                found = self.text().find(wanted, self.matched)
                if found >= 0:
                    taken = self.text()[self.matched:found + len(wanted)]
                    self.matched = found + len(wanted)
                    return taken
                left = deadline - time.monotonic()
                if left <= 0:
                    return None
                self.changed.wait(left)


def replace_by_rename(target, source):
    """Writes a new file beside target and renames it over target."""
    fresh = target + ".new"
    with open(source, "rb") as f:
        write(fresh, f.read().decode("latin-1"))
    os.replace(fresh, target)


def rewrite_in_place(target, source):
    with open(source, "rb") as f:
        data = f.read()
    with open(target, "r+b") as out:
        out.write(data)
        out.truncate()


KEY_NAMES = {"space": " "}


def play_step(words, work, log, process, output, deadline, made):
    """Plays one step; returns a failure text or None."""
    step, rest = words[0], words[1:]
    script = os.path.join(work, "readscript.vsq")
    source = os.path.join(work, rest[0]) if rest else None
    if step == "wait":
        wanted = " ".join(rest)
        if not output.wait_for(wanted, deadline):
            return f"step 'wait {wanted}': not in the output\n  got  {output.text()!r}"
    elif step == "press":
        keys = "".join(KEY_NAMES.get(key, key) for key in rest)
        process.stdin.write(keys.encode("latin-1"))
        process.stdin.flush()
    elif step == "replace-log":
        replace_by_rename(log, source)
    elif step == "delete-log":
        os.remove(os.path.join(os.path.dirname(log), rest[0]) if rest else log)
    elif step == "create-log":
        target = os.path.join(os.path.dirname(log), rest[1]) if len(rest) > 1 else log
        made.append(target)
        with open(source, "rb") as f:
            write(target, f.read().decode("latin-1"))
    elif step == "replace-script":
        replace_by_rename(script, source)
    elif step == "edit-script":
        rewrite_in_place(script, source)
    elif step == "swap-for-link":
        os.rename(source, source + ".old")
        os.symlink(rest[1], source)
    elif step == "settle":
        time.sleep(0.25)
    else:
        raise SystemExit(f"unknown step: {' '.join(words)}")
    return None


def run_steps(command, steps, work, log, env, timeout, made):
    """Runs the helper while playing the steps; returns (stdout, status,
    stderr, failures)."""
    deadline = time.monotonic() + timeout
    process = subprocess.Popen(command, cwd=work, stdin=subprocess.PIPE, stdout=subprocess.PIPE,
                               stderr=subprocess.PIPE, env=env)
    output = Output(process.stdout)
    failures = []
    try:
        for line in steps:
            if line.strip():
                failure = play_step(line.split(), work, log, process, output, deadline, made)
                if failure:
                    failures.append(failure)
                    break
        status = None
        if not failures:
            process.stdin.close()
            status = process.wait(timeout=max(deadline - time.monotonic(), 0.1))
    except BrokenPipeError:
        failures.append(f"the helper ended before the steps did\n  got  {output.text()!r}")
        status = None
    except subprocess.TimeoutExpired:
        failures.append(f"the helper did not end within {timeout} s")
        status = None
    finally:
        if process.poll() is None:
            process.kill()
            process.wait()
        with contextlib.suppress(BrokenPipeError):
            process.stdin.close()
    output.reader.join()
    stderr = process.stderr.read()
    process.stderr.close()
    process.stdout.close()
    return output.text(), status, stderr, failures


def clear_log_names(drive):
    """Removes every name of the log, in any letter case, an earlier case
    may have left."""
    if os.path.isdir(drive):
        for name in os.listdir(drive):
            if name.lower() == LOG_NAME:
                clear(os.path.join(drive, name))


def program_environment(prefix, base=None):
    """The environment a program under test runs in: the C: drive of the
    Wine prefix at prefix, Wine quiet, and none of the caller's own ways to
    name a log. Wine maps file names and the command line to Linux through
    the locale's character set: UTF-8, as on every current desktop."""
    env = dict(os.environ if base is None else base, WINEPREFIX=prefix, WINEDEBUG="-all",
               LC_ALL="C.UTF-8")
    env.pop("VOSTREL_LOG", None)
    env.pop("STEAM_COMPAT_DATA_PATH", None)
    return env


def wine_path(path):
    """A Linux path as a Windows program under Wine is given it."""
    return "Z:" + path.replace("/", "\\")


def environment(sections, work, prefix):
    env = program_environment(prefix)
    for words, _ in sections:
        if words[0] == "env":
            value = raw(" ".join(words[2:])).replace("{work}", work).replace("{prefix}", prefix)
            env[words[1]] = value
        elif words[0] == "unset":
            env.pop(words[1], None)
    return env


def run_sections(sections, helper, prefix=None, timeout=20.0, platform="posix"):
    """Runs the helper on a parsed case; returns a list of failure texts."""
    if any(words[0] == "only" and words[1] != platform for words, _ in sections):
        return []
    made = []
    with tempfile.TemporaryDirectory(prefix="vostrel-e2e-") as work:
        prefix = prefix or os.path.join(work, "prefix")
        log = os.path.join(prefix, "drive_c", LOG_NAME)
        clear_log_names(os.path.dirname(log))
        os.makedirs(os.path.dirname(log), exist_ok=True)
        try:
            args, keys = lay_out(sections, work, prefix, made)
            env = environment(sections, work, prefix)
            command = shlex.split(helper) + args
            steps = [lines for words, lines in sections if words[0] == "steps"]
            if steps:
                stdout, status, stderr, failures = run_steps(command, steps[0], work, log, env,
                                                             timeout, made)
            else:
                stdout, status, stderr, failures = run_pressed(command, keys, work, env, timeout)
            if not failures:
                failures = check(sections, work, stdout, status, platform)
        finally:
            # A FIFO left at the log's path would hold up the next case, and
            # the prefix may be shared with it.
            clear_log_names(os.path.dirname(log))
            for path in reversed(made):
                if os.path.lexists(path):
                    clear(path)
    if failures and stderr:
        failures.append("stderr: " + stderr.decode("latin-1"))
    return failures


def run_pressed(command, keys, work, env, timeout):
    """Runs the helper with every key there from the start."""
    try:
        with pressed_keys(keys) as stdin:
            run = subprocess.run(command, cwd=work, stdin=stdin, capture_output=True,
                                 env=env, timeout=timeout)
    except subprocess.TimeoutExpired as timed_out:
        return "", None, timed_out.stderr or b"", [f"the helper did not end within {timeout} s"]
    stdout = run.stdout.decode("latin-1").replace("\r\n", "\n")
    return stdout, run.returncode, run.stderr, []


def main():
    parser = argparse.ArgumentParser()
    parser.add_argument("--helper", required=True, help="command that runs the helper")
    parser.add_argument("--prefix", help="use this Wine prefix instead of a fresh directory")
    parser.add_argument("--timeout", type=float, default=20.0)
    parser.add_argument("--platform", choices=["posix", "windows"], default="posix",
                        help="the build the helper is, for expectations that differ")
    parser.add_argument("case")
    options = parser.parse_args()

    # newline="": a lone carriage return in a case is a byte of it, as any other.
    with open(options.case, encoding="latin-1", newline="") as f:
        sections = parse_case(f.read())
    failures = run_sections(sections, options.helper, options.prefix, options.timeout,
                            options.platform)
    for failure in failures:
        print("FAIL:", failure)
    return 1 if failures else 0


if __name__ == "__main__":
    sys.exit(main())
