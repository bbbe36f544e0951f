#!/usr/bin/env python3
"""Runs every example of the player's guide through the real helper.

An example is a ```vsq block, optionally preceded by a ```log block (the
console log; otherwise a standard one), and followed by a ```console block
(what the pass prints after the banner) and optionally a ```cfg block (what
the pass leaves in writescript.cfg). Each runs as one forced pass.
"""
import argparse
import os
import re
import sys

sys.path.insert(0, os.path.join(os.path.dirname(__file__), "..", "e2e"))
import run_case  # noqa: E402

STANDARD_LOG = run_case.usual_log(["joyadvaxisx 3", "joyadvaxisy 10"])
BANNER = "Vostrel Helper Running (Press Q to Quit)"
FENCE = re.compile(r"^```(\w+)\n(.*?)^```", re.S | re.M)


def examples(text):
    """Yields (line number, {kind: lines}) for each example."""
    pending_log, current = None, None
    for match in FENCE.finditer(text):
        kind, body = match.group(1), match.group(2).rstrip("\n").split("\n")
        line = text.count("\n", 0, match.start()) + 1
        if kind == "log":
            pending_log = body
        elif kind == "vsq":
            if current:
                yield current
            current = (line, {"log": pending_log or STANDARD_LOG, "vsq": body})
            pending_log = None
        elif kind in ("console", "cfg") and current:
            current[1][kind] = body
    if current:
        yield current


def as_sections(example):
    sections = [(["log"], example["log"]), (["script"], example["vsq"]),
                (["keys"], [" q"]), (["stdout"], [BANNER] + example.get("console", []))]
    if "cfg" in example:
        sections.append((["expect", "writescript.cfg"], example["cfg"]))
    return sections


def main():
    parser = argparse.ArgumentParser()
    parser.add_argument("--helper", required=True)
    parser.add_argument("--prefix", help="use this Wine prefix for every example")
    parser.add_argument("guide")
    options = parser.parse_args()
    with open(options.guide, encoding="utf-8") as f:
        text = f.read()
    failed = count = 0
    for line, example in examples(text):
        count += 1
        if "console" not in example:
            print(f"{options.guide}:{line}: example has no console block")
            failed += 1
            continue
        for failure in run_case.run_sections(as_sections(example), options.helper,
                                              options.prefix):
            print(f"{options.guide}:{line}: {failure}")
            failed += 1
    print(f"{count} examples checked")
    return 1 if failed or count == 0 else 0


if __name__ == "__main__":
    sys.exit(main())
