#!/usr/bin/env python3
"""The helper beside Debian's darkplaces, set up by the guide's own recipe.

Flips the trigger through the engine again and again and checks every round
trip: each flip answered by exactly one pass, the engine's next listing
showing the value the script set, and the echo the script wrote seen in the
engine's console. Half way the engine is quit and started again while the
helper runs on, and the flips go on. Exit status 77 when the engine or the
virtual display is not installed.
"""
import os
import sys
import tempfile
import time

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
import darkplaces  # noqa: E402

BANNER = "Vostrel Helper Running (Press Q to Quit)"
# Mirror the x axis into y, say so in the engine's console, set the trigger
# back for the next pull.
SCRIPT = "set #2 #1\nwrite echo flip #1 answered\nset #0 0\n"


def start_engine(folder, fps, failures):
    engine = darkplaces.start_engine(folder, fps=fps)
    if engine is None:
        failures.append("the engine did not list the seven variables within 30 s: "
                        + engine_output(folder))
    return engine


def engine_output(folder):
    with open(os.path.join(folder.user, "engine-output.txt"), "rb") as f:
        return f.read().decode("latin-1")[-1500:]


def run_flips(folder, values, helper, failures):
    for value in values:
        _, listed, answered, released = darkplaces.flip(folder, value)
        if not listed:
            failures.append(f"flip {value}: the engine never listed the pulled trigger")
        elif not answered:
            failures.append(f"flip {value}: the engine never listed the answer, "
                            f"it lists {darkplaces.listing(folder.log)}; the helper's last "
                            f"lines: {[line for _, line in helper.lines[-3:]]}")
        elif not released:
            failures.append(f"flip {value}: the key let go, the engine never listed the "
                            f"trigger back at 0: {darkplaces.listing(folder.log)}")
        if len(failures) > 5:
            return


def passes(helper):
    """The x values the passes mirrored, in order, and how many set the
    trigger back."""
    mirrored = [line.split("\t")[1] for _, line in helper.lines
                if line.startswith("Set operation successful:\tjoyadvaxisy ")]
    endings = sum(line == "Set operation successful:\tjoyadvanced 0" for _, line in helper.lines)
    return [int(text.split()[1]) for text in mirrored], endings


def check_answers(folder, values, helper, failures):
    mirrored, endings = passes(helper)
    if mirrored != values or endings != len(values):
        failures.append(f"{len(values)} flips, {endings} passes; the passes mirrored "
                        f"{mirrored[:10]}... where the flips were {values[:10]}...")
        missing = sorted(set(values) - set(mirrored))
        doubled = sorted({v for v in mirrored if mirrored.count(v) > 1})
        failures.append(f"flips not answered: {missing[:20]}; answered more than once: "
                        f"{doubled[:20]}")
    with open(folder.path("transcript.log"), "rb") as f:
        transcript = f.read().decode("latin-1")
    unseen = [v for v in values if f"flip {v} answered" not in transcript]
    if unseen:
        failures.append(f"the engine's console never showed the echo of flips {unseen[:20]}")


def main():
    parser = darkplaces.arguments()
    parser.add_argument("--flips", type=int, default=240)
    parser.add_argument("--fps", type=int, default=100)
    options = parser.parse_args()
    if darkplaces.missing_engine():
        return darkplaces.SKIP

    failures = []
    # A player's folder: letters beyond ASCII on the way to the log.
    with tempfile.TemporaryDirectory(prefix="vostrel-engine-") as root:
        root = os.path.join(root, "Spieler Jürgen", "Игры")
        folder = darkplaces.GameFolder(root, options.guide)
        script = os.path.join(folder.game, "flip.vsq")
        with open(script, "w") as f:
            f.write(SCRIPT)
        values = [100 + i for i in range(options.flips)]
        half = len(values) // 2
        engine = start_engine(folder, options.fps, failures)
        if engine is None:
            print("\n".join(failures))
            return 1
        helper = darkplaces.Helper(options.helper, "flip.vsq", folder,
                                   windows=options.platform == "windows")
        try:
            if not helper.wait_for(BANNER, 30):
                failures.append(f"the helper did not start: {helper.lines}")
            # A trigger already at 1 when the helper first reads the log is
            # not a flip: it must have read the 0 first, which under Wine
            # can come well after the banner.
            time.sleep(1)
            if not failures:
                run_flips(folder, values[:half], helper, failures)
            engine.quit()
            engine = None
            if not failures:
                engine = start_engine(folder, options.fps, failures)
            # The last run's answer is left in the command file; the recipe
            # empties it before the loop first executes it.
            if not failures and os.path.getsize(folder.path("writescript.cfg")) != 0:
                failures.append("the restarted engine left the last run's writescript.cfg: "
                                + repr(open(folder.path("writescript.cfg"), "rb").read()))
            if not failures:
                run_flips(folder, values[half:], helper, failures)
        finally:
            if engine:
                engine.quit()
            status = helper.quit()
        if status != 2:
            failures.append(f"the helper ended with {status}, not 2 (the log and the script)")
        if not failures:
            check_answers(folder, values, helper, failures)
    for failure in failures:
        print(failure)
    print(f"{len(values)} flips beside darkplaces, the engine restarted after {half}: "
          + ("failed" if failures else "every one answered once"))
    return 1 if failures else 0


if __name__ == "__main__":
    sys.exit(main())
