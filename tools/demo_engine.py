#!/usr/bin/env python3
"""The demo beside a real engine: Debian's darkplaces, set up by the config
files of docs/game-setup.md in a folder of the demo's own, with the helper
running the demo script in its game folder. In a window when there is a
display, on a virtual one otherwise. It pulls the trigger twice, as the
guide's key bind does, and shows the engine's listing and the helper's lines
as they come, the engine's marked [game] and the helper's [helper].
"""
import argparse
import os
import sys
import threading
import time

sys.path.insert(0, os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "tests",
                                "engine"))
import darkplaces  # noqa: E402

BANNER = "Vostrel Helper Running (Press Q to Quit)"


def game(text):
    print(f"[game]   {text}", flush=True)


def echo_helper(helper, stop):
    shown = 0
    while not stop.is_set():
        with helper.changed:
            helper.changed.wait(0.05)
            lines = helper.lines[shown:]
            shown += len(lines)
        for _, line in lines:
            print(f"[helper] {line}", flush=True)


def values(log, names):
    listed = darkplaces.listing(log)
    return ", ".join(f"{name} {listed.get(name)}" for name in names)


def main():
    parser = argparse.ArgumentParser()
    parser.add_argument("--helper", required=True)
    parser.add_argument("--guide", required=True)
    parser.add_argument("--script", required=True)
    parser.add_argument("--work", required=True, help="an empty folder for the engine's files")
    options = parser.parse_args()
    missing = darkplaces.find_engine()[2]
    if missing:
        print(f"demo.sh engine: {missing}", file=sys.stderr)
        return 2
    window = bool(os.environ.get("DISPLAY") or os.environ.get("WAYLAND_DISPLAY"))
    pause = 1.5 if window else 0.3
    folder = darkplaces.GameFolder(options.work, options.guide)
    with open(options.script, "rb") as source, open(folder.path("demo.vsq"), "wb") as copy:
        copy.write(source.read())
    engine = darkplaces.start_engine(folder, window=window)
    if engine is None:
        print("The engine did not list the seven variables within 30 s: see "
              f"{os.path.join(folder.user, 'engine-output.txt')}.", file=sys.stderr)
        return 1
    game(f"darkplaces started {'in a window' if window else 'on a virtual display'}, "
         f"its game folder {folder.game} set up by the guide's autoexec.cfg and frame.cfg")
    helper = stop = echo = None
    status = 1
    try:
        game("lists every frame: " + values(folder.log, darkplaces.NAMES))
        helper = darkplaces.Helper(options.helper, "demo.vsq", folder)
        stop = threading.Event()
        echo = threading.Thread(target=echo_helper, args=(helper, stop), daemon=True)
        echo.start()
        if not helper.wait_for(BANNER, 30):
            print("The helper did not start.", file=sys.stderr)
            return 1
        time.sleep(pause)
        answered = 0
        for x in (3, 7):
            game(f"joyadvaxisx {x}, and the key t pressed")
            written, listed, done, released = darkplaces.flip(folder, x)
            time.sleep(0.1)
            if not released:
                game("no answer came: " + values(folder.log, darkplaces.NAMES))
                break
            game(f"listed joyadvaxisy {x} {(done - listed) * 1000:.0f} ms after it listed the "
                 f"trigger at 1; t let go, it lists "
                 f"{values(folder.log, ['joyadvanced', 'joyadvaxisy', 'joyadvaxisz'])}")
            answered += 1
            time.sleep(pause)
        status = 0 if answered == 2 else 1
    finally:
        engine.quit()
        if helper:
            helper.quit()
            stop.set()
            echo.join()
    print()
    if status == 0:
        print("The demo ran as it should. The [game] lines are what darkplaces listed in its\n"
              "console log, the [helper] lines the helper beside it: each press of t\n"
              "ran one pass, and the engine executed its answer (y follows x, z counts the\n"
              "presses) in the next frame. At the end the demo quit the engine and pressed q.")
    else:
        print("The demo failed: the engine did not list the helper's answer (the lines\n"
              "above show how far it came).")
    return status


if __name__ == "__main__":
    sys.exit(main())
