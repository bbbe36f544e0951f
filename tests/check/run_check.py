#!/usr/bin/env python3
"""Runs vostrel-check as a process on script files and compares its exit
status, and its output when an expectation is given.

  run_check.py [--emulator PROGRAM] --checker PROGRAM --status N
               [--expected FILE | --inline] -- SCRIPT...

--expected names a file with the whole output. --inline takes it from the
scripts themselves, where each expectation stands under the line it
concerns, so that a line added to a script moves its expectations along:

  ;^ TEXT     the report line "SCRIPT:LINE: TEXT" for the nearest line
              above that is no expectation
  ;+ TEXT     the expectation above it goes on, after a blank, with TEXT:
              the checker counts a comment longer than 98 characters as a
              fault of its own
  ;~ PART     under the report line, the checker shows the line and a caret
              under the part of it the finding names: here, the first
              place in the line that reads PART; every finding names one
  ;> TEXT     a line of what the script can write, which follows its
              findings, in order; {script} stands for the script's name
  ;= TEXT     the summary line; the last script's counts
"""
import argparse
import subprocess
import sys

FINDING, GOES_ON, PART, WRITES, SUMMARY = ";^ ", ";+ ", ";~ ", ";> ", ";= "
INDENT = "    "


def excerpt(script, number, line, part):
    """The two lines the checker shows under a finding: the line, and the
    caret under the first place in it that reads part."""
    column = line.find(part)
    if column < 0:
        sys.exit(f"{script}:{number}: {part!r} is not in the line above")
    pad = "".join("\t" if ch == "\t" else " " for ch in line[:column])
    marks = "^" + "~" * (len(part) - 1)
    return [INDENT + line, INDENT + pad + marks]


def expectations(script):
    """The report lines a script's comments expect, and its summary line."""
    with open(script, "rb") as file:
        lines = file.read().decode("utf-8").splitlines()
    findings, writes, summary, concerned = [], [], None, 0
    for number, line in enumerate(lines, start=1):
        if line.startswith(FINDING):
            findings.append([f"{script}:{concerned}: {line[len(FINDING):]}"])
        elif line.startswith(GOES_ON):
            findings[-1][0] += " " + line[len(GOES_ON):]
        elif line.startswith(PART):
            findings[-1] += excerpt(script, number, lines[concerned - 1], line[len(PART):])
        elif line.startswith(WRITES):
            writes.append(line[len(WRITES):].replace("{script}", script))
        elif line.startswith(SUMMARY):
            summary = line[len(SUMMARY):]
        else:
            concerned = number
    for finding in findings:
        if len(finding) != 3:
            sys.exit(f"{script}: {finding[0]} has no {PART.strip()} line")
    return [text for finding in findings for text in finding] + writes, summary


def inline_expectation(scripts):
    expected, summary = [], None
    for script in scripts:
        findings, summary = expectations(script)
        expected += findings
    if summary is None:
        sys.exit(f"{scripts[-1]} has no {SUMMARY.strip()} line")
    return "".join(line + "\n" for line in expected + [summary])


def main():
    parser = argparse.ArgumentParser()
    parser.add_argument("--emulator", default="")
    parser.add_argument("--checker", required=True)
    parser.add_argument("--status", type=int, required=True)
    parser.add_argument("--expected")
    parser.add_argument("--inline", action="store_true")
    parser.add_argument("scripts", nargs="*")
    args = parser.parse_args()
    command = ([args.emulator] if args.emulator else []) + [args.checker] + args.scripts
    run = subprocess.run(command, stdout=subprocess.PIPE, timeout=30)
    # A Windows build prints CR LF line ends.
    output = run.stdout.decode("utf-8", "replace").replace("\r", "")
    print(output, end="")
    failed = False
    if run.returncode != args.status:
        print(f"exit status {run.returncode}, expected {args.status}")
        failed = True
    expected = None
    if args.inline:
        expected = inline_expectation(args.scripts)
    elif args.expected:
        with open(args.expected, "rb") as file:
            expected = file.read().decode("utf-8")
    if expected is not None and output != expected:
        print("output differs from the expectation:")
        print(expected, end="")
        failed = True
    return 1 if failed else 0


if __name__ == "__main__":
    sys.exit(main())
