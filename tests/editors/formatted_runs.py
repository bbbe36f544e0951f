#!/usr/bin/env python3
"""A formatted script runs exactly as before.

Every example script and every script of the player's guide is first laid
flat (the blanks that start its lines taken away, where that keeps its
99-character cuts), then formatted by vostrel-check --lsp, which must
leave its result as it is when asked again. The formatted script then runs:
the guide's beside the real helper with the console and command file the
guide shows, the examples beside the simulator with their scenarios, and
the helper says the same as it says for the script as written. The only
change allowed is where a label is found, a byte offset, which moves by
the blanks formatting put before it.

  formatted_runs.py --check CHECK --helper HELPER --sim SIM EXAMPLES_DIR GUIDE
"""
import argparse
import concurrent.futures
import glob
import json
import os
import re
import subprocess
import sys
import tempfile

sys.path.insert(0, os.path.join(os.path.dirname(__file__), "..", "docs"))
sys.path.insert(0, os.path.join(os.path.dirname(__file__), "..", "e2e"))
import check_guide  # noqa: E402
import run_case  # noqa: E402

WHOLE_LINE = 98  # the helper cuts a line at 99 characters, blanks included
LABEL_LINE = re.compile(r"^(.*Label found: .* at |.*Label table full, .* at )(\d+)(.*)$")


class Server:
    """vostrel-check --lsp, spoken to in UTF-8 positions, so that a
    character is a byte."""

    def __init__(self, checker):
        self.process = subprocess.Popen([checker, "--lsp"], stdin=subprocess.PIPE,
                                        stdout=subprocess.PIPE, stderr=subprocess.DEVNULL)
        self.next_id = 0
        reply = self.request("initialize", {"capabilities": {"general": {"positionEncodings": ["utf-8"]}}})
        assert reply["capabilities"]["positionEncoding"] == "utf-8", reply
        self.notify("initialized", {})

    def send(self, message):
        body = json.dumps(dict(message, jsonrpc="2.0")).encode()
        self.process.stdin.write(b"Content-Length: %d\r\n\r\n" % len(body) + body)
        self.process.stdin.flush()

    def receive(self):
        length = None
        while True:
            line = self.process.stdout.readline()
            if not line:
                raise RuntimeError("the server ended")
            if line in (b"\r\n", b"\n"):
                break
            name, _, value = line.decode().partition(":")
            if name.lower() == "content-length":
                length = int(value)
        return json.loads(self.process.stdout.read(length))

    def notify(self, method, params):
        self.send({"method": method, "params": params})

    def request(self, method, params):
        self.next_id += 1
        self.send({"id": self.next_id, "method": method, "params": params})
        while True:
            message = self.receive()
            if message.get("id") == self.next_id:
                if "error" in message:
                    raise RuntimeError(f"{method}: {message['error']}")
                return message["result"]

    def format(self, uri, text):
        self.notify("textDocument/didOpen", {"textDocument": {
            "uri": uri, "languageId": "vostrel-script", "version": 1, "text": text.decode("utf-8")}})
        edits = self.request("textDocument/formatting", {
            "textDocument": {"uri": uri}, "options": {"tabSize": 2, "insertSpaces": True}})
        self.notify("textDocument/didClose", {"textDocument": {"uri": uri}})
        return apply(text, edits)

    def stop(self):
        self.request("shutdown", None)
        self.notify("exit", None)
        self.process.wait(timeout=10)


def apply(text, edits):
    lines = text.split(b"\n")
    for edit in reversed(edits):
        start, end = edit["range"]["start"], edit["range"]["end"]
        assert start["line"] == end["line"], edit
        line = lines[start["line"]]
        lines[start["line"]] = line[:start["character"]] + edit["newText"].encode() + line[end["character"]:]
    return b"\n".join(lines)


def lay_flat(text):
    def flat(line):
        return line if len(line.rstrip(b"\r")) > WHOLE_LINE else line.lstrip(b" \t")
    return b"\n".join(flat(line) for line in text.split(b"\n"))


def moved_offsets(before, after):
    """A function from an offset in before to the same place in after; the
    two differ only in the blanks their lines start with."""
    old, new = before.split(b"\n"), after.split(b"\n")
    assert len(old) == len(new)
    starts = []
    old_at = new_at = 0
    for old_line, new_line in zip(old, new):
        old_blanks = len(old_line) - len(old_line.lstrip(b" \t"))
        new_blanks = len(new_line) - len(new_line.lstrip(b" \t"))
        assert old_line[old_blanks:] == new_line[new_blanks:], (old_line, new_line)
        starts.append((old_at, old_blanks, new_at, new_blanks))
        old_at += len(old_line) + 1
        new_at += len(new_line) + 1

    def move(offset):
        for old_start, old_blanks, new_start, new_blanks in reversed(starts):
            if offset >= old_start:
                column = offset - old_start
                return new_start + (column if column < old_blanks else column - old_blanks + new_blanks)
        return offset
    return move


def moved_lines(lines, move):
    def moved(line):
        found = LABEL_LINE.match(line)
        return line if not found else found.group(1) + str(move(int(found.group(2)))) + found.group(3)
    return [moved(line) for line in lines]


def formatted(server, name, text):
    """The script laid flat and formatted; fails when formatting it again
    would change it."""
    result = server.format(f"file:///{name}", lay_flat(text))
    again = server.format(f"file:///{name}.again", result)
    if again != result:
        raise AssertionError(f"{name}: formatting the formatted script changes it")
    return result


def guide_failures(server, helper, guide):
    with open(guide, encoding="utf-8") as f:
        text = f.read()
    failures = []
    count = 0
    for line, example in check_guide.examples(text):
        if "console" not in example:
            continue  # the guide's own test reports it
        script = ("\n".join(example["vsq"]) + "\n").encode()
        result = formatted(server, f"guide-{line}.vsq", script)
        move = moved_offsets(script, result)
        example = dict(example, vsq=result.decode().rstrip("\n").split("\n"),
                       console=moved_lines(example.get("console", []), move))
        count += 1
        for failure in run_case.run_sections(check_guide.as_sections(example), helper):
            failures.append(f"{guide}:{line}: formatted: {failure}")
    return count, failures


def run_beside(sim, helper, scenario, script, work):
    """The helper's lines as the simulator shows them, and its exit status."""
    os.makedirs(os.path.join(work, "prefix"))
    env = dict(os.environ, WINEPREFIX=os.path.join(work, "prefix"))
    env.pop("VOSTREL_LOG", None)
    run = subprocess.run([sim, "--helper", helper, "--scenario", scenario, "--script", script],
                         cwd=work, env=env, capture_output=True, timeout=100)
    said = [line for line in run.stdout.decode("utf-8", "replace").splitlines() if line.startswith("[helper]")]
    return said, run.returncode


def example_failures(server, sim, helper, examples, scratch):
    jobs = {}
    with concurrent.futures.ThreadPoolExecutor(max_workers=4) as pool:
        for path in sorted(glob.glob(os.path.join(examples, "*.vsq"))):
            name = os.path.basename(path)
            with open(path, "rb") as f:
                script = f.read()
            result = formatted(server, name, script)
            copy = os.path.join(scratch, "formatted-" + name)
            with open(copy, "wb") as f:
                f.write(result)
            scenario = path[:-len(".vsq")] + ".scn"
            jobs[name] = (moved_offsets(script, result),
                          pool.submit(run_beside, sim, helper, scenario, path, os.path.join(scratch, "as-written-" + name)),
                          pool.submit(run_beside, sim, helper, scenario, copy, os.path.join(scratch, "run-" + name)))
    failures = []
    for name, (move, written, changed) in jobs.items():
        (said, status), (said_formatted, status_formatted) = written.result(), changed.result()
        if status != 0 or status_formatted != 0:
            failures.append(f"{name}: the simulator ended with {status} as written, {status_formatted} formatted")
        if moved_lines(said, move) != said_formatted:
            failures.append(f"{name}: the helper said\n  " + "\n  ".join(moved_lines(said, move)) +
                            "\nas written, but formatted\n  " + "\n  ".join(said_formatted))
    return len(jobs), failures


def main():
    parser = argparse.ArgumentParser()
    parser.add_argument("--check", required=True)
    parser.add_argument("--helper", required=True)
    parser.add_argument("--sim", required=True)
    parser.add_argument("examples")
    parser.add_argument("guide")
    options = parser.parse_args()
    for name in ("check", "helper", "sim", "examples", "guide"):
        setattr(options, name, os.path.abspath(getattr(options, name)))
    server = Server(options.check)
    with tempfile.TemporaryDirectory(prefix="vostrel-formatted-") as scratch:
        guide_count, failures = guide_failures(server, options.helper, options.guide)
        example_count, more = example_failures(server, options.sim, options.helper, options.examples, scratch)
    server.stop()
    for failure in failures + more:
        print(failure)
    print(f"{guide_count} scripts of the guide and {example_count} examples formatted and run")
    return 1 if failures or more or not guide_count or not example_count else 0


if __name__ == "__main__":
    sys.exit(main())
