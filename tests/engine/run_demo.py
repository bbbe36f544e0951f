#!/usr/bin/env python3
"""Runs the demo beside darkplaces (tools/demo_engine.py) on a virtual
display and checks that it showed both presses answered. Exit status 77
when the engine or the virtual display is not installed.

  run_demo.py DEMO HELPER SOURCE
"""
import os
import subprocess
import sys
import tempfile

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
import darkplaces  # noqa: E402

WANTED = [
    "[helper] Set operation successful:\tjoyadvaxisy 3",
    "[helper] trigger number 1: x is 3, so y becomes 3",
    "[helper] trigger number 2: x is 7, so y becomes 7",
    "[game]   listed joyadvaxisy 7",
    "The demo ran as it should.",
]


def main():
    demo, helper, source = sys.argv[1:4]
    if darkplaces.missing_engine("the demo beside the real engine"):
        return darkplaces.SKIP
    env = {k: v for k, v in os.environ.items() if k not in ("DISPLAY", "WAYLAND_DISPLAY")}
    with tempfile.TemporaryDirectory(prefix="vostrel-engine-demo-") as work:
        run = subprocess.run(
            [sys.executable, demo, "--helper", helper,
             "--guide", os.path.join(source, "docs", "game-setup.md"),
             "--script", os.path.join(source, "examples", "demo.vsq"), "--work", work],
            env=env, capture_output=True, text=True, timeout=100)
    print(run.stdout, run.stderr, sep="")
    absent = [line for line in WANTED if line not in run.stdout]
    if run.returncode != 0 or absent:
        print(f"the demo ended with {run.returncode}; missing: {absent}")
        return 1
    return 0


if __name__ == "__main__":
    sys.exit(main())
