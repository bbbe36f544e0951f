#!/usr/bin/env python3
"""Builds the starting corpus of every fuzz target from what the repository
already holds: the fuzz/corpus files, the example scripts, the vsq and log
blocks of docs/, and the script and log sections of the end-to-end cases.

    make_corpus.py REPO OUT    writes OUT/pass, OUT/log, OUT/expression,
                               OUT/template and OUT/lsp, one file per distinct
                               input
"""
import glob
import hashlib
import json
import os
import re
import sys

sys.path.insert(0, os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "tests", "e2e"))
import run_case  # noqa: E402  (the cases' own reading of a case file)

TARGETS = ("pass", "log", "expression", "template", "lsp")
# The first byte of a template input picks the word, as template_fuzz.cpp does.
TEMPLATE_WORDS = ["write", "send", "0", "1", "2", "1x"]


def read(path):
    with open(path, "rb") as f:
        return f.read()


def case_sections(path, kind):
    """The bodies of the "--- KIND" sections of an end-to-end case, as the
    case's runner lays them out (a "usual" log in full)."""
    with open(path, encoding="latin-1") as f:
        sections = run_case.parse_case(f.read())
    return [run_case.body(lines).encode("latin-1") for words, lines in sections if words[:1] == [kind]]


def fenced_blocks(text, language):
    pattern = rb"^```" + language + rb"\n(.*?)^```"
    return re.findall(pattern, text, re.S | re.M)


def scripts_and_logs(repo):
    scripts = [read(p) for p in sorted(glob.glob(os.path.join(repo, "examples", "*.vsq")))]
    logs = []
    for path in sorted(glob.glob(os.path.join(repo, "docs", "*.md"))):
        text = read(path)
        scripts += fenced_blocks(text, b"vsq")
        logs += fenced_blocks(text, b"log")
    for path in sorted(glob.glob(os.path.join(repo, "tests", "e2e", "cases", "*.case"))):
        scripts += case_sections(path, "script")
        logs += case_sections(path, "log")
    return scripts, logs


def statement_lines(scripts):
    for script in scripts:
        for line in script.splitlines():
            yield line.lstrip(b" \t")


def expressions(scripts):
    for line in statement_lines(scripts):
        words = line.split()
        if len(words) >= 3 and words[0] in (b"set", b"cache"):
            yield words[2]
        if words[:1] == [b"if"]:
            yield line


def templates(scripts):
    for line in statement_lines(scripts):
        word, _, text = line.partition(b" ")
        if word.decode("latin-1") in TEMPLATE_WORDS:
            yield bytes([TEMPLATE_WORDS.index(word.decode("latin-1"))]) + text


def framed(message):
    body = json.dumps(message, ensure_ascii=False).encode("utf-8")
    return b"Content-Length: %d\r\n\r\n" % len(body) + body


def lsp_streams(scripts):
    """What an editor sends the language server about each script (after
    the start the fuzz target makes): the script changed, then a request of
    every kind at places in it."""
    uri = {"uri": "file:///f.vsq"}
    methods = ["hover", "definition", "references", "documentSymbol", "completion", "rename"]
    for script in scripts[:40]:
        text = script.decode("utf-8", "replace")
        lines = text.split("\n")
        stream = framed({"jsonrpc": "2.0", "method": "textDocument/didChange",
                         "params": {"textDocument": dict(uri, version=2), "contentChanges": [{"text": text}]}})
        for k, method in enumerate(methods):
            line = k % max(len(lines), 1)
            params = {"textDocument": uri, "position": {"line": line, "character": min(6, len(lines[line]))},
                      "context": {"includeDeclaration": True}, "newName": "b"}
            stream += framed({"jsonrpc": "2.0", "id": k + 1, "method": "textDocument/" + method, "params": params})
        yield stream


def store(directory, inputs):
    os.makedirs(directory, exist_ok=True)
    for data in inputs:
        name = hashlib.sha1(data).hexdigest()
        with open(os.path.join(directory, name), "wb") as f:
            f.write(data)


def main():
    repo, out = sys.argv[1], sys.argv[2]
    scripts, logs = scripts_and_logs(repo)
    found = {
        "pass": scripts,
        "log": logs,
        "expression": list(expressions(scripts)),
        "template": list(templates(scripts)),
        "lsp": list(lsp_streams(scripts)),
    }
    for target in TARGETS:
        checked_in = [read(p) for p in sorted(glob.glob(os.path.join(repo, "fuzz", "corpus", target, "*")))]
        store(os.path.join(out, target), checked_in + found[target])
        print(f"{target}: {len(os.listdir(os.path.join(out, target)))} inputs")


if __name__ == "__main__":
    main()
