#!/usr/bin/env python3
"""Prints the performance table from one run of the benchmarks.

    table.py INPROCESS.json PROCESS.txt
    table.py --windows PROCESS.txt

The second form is for the Windows build timed under Wine
(vostrel-bench-process --wine): whole-process figures only, each idle
cost with the Wine server's own share beside the program's.

INPROCESS.json is Google Benchmark's JSON output of vostrel-bench (with
repetitions); PROCESS.txt holds the "name value" lines of
vostrel-bench-process. Every ratio is taken within one repetition, figure
against the floor timed in the same iterations, and the median of those
ratios is shown beside the median figure and floor.
"""
import json
import statistics
import sys

UNIT_SECONDS = {"ns": 1e-9, "us": 1e-6, "ms": 1e-3, "s": 1.0}


def size_name(size):
    for unit, scale in (("MB", 1 << 20), ("KB", 1 << 10)):
        if size >= scale:
            return f"{size // scale} {unit}"
    return f"{size} B"


def show_time(seconds):
    if seconds >= 1e-1:
        return f"{seconds:.2f} s"
    if seconds >= 1e-3:
        return f"{seconds * 1e3:.2f} ms"
    return f"{seconds * 1e6:.1f} us"


def in_process_rows(path):
    with open(path) as f:
        runs = json.load(f)["benchmarks"]
    groups = {}
    for run in runs:
        if run.get("run_type") != "iteration":
            continue
        name = run["run_name"]
        seconds = run["real_time"] * UNIT_SECONDS[run["time_unit"]]
        groups.setdefault(name, []).append((seconds, run["floor"]))
    rows = []
    for name, samples in groups.items():
        figure = statistics.median(s for s, _ in samples)
        floor = statistics.median(f for _, f in samples)
        ratio = statistics.median(s / f for s, f in samples)
        if name.startswith("BM_Pass"):
            label = "pass over 1,000 set and write lines"
            floor_label = "open-write-close loop"
            target = 1.5
        else:
            words = name.split("/")
            size = int(words[1])
            dense = words[2] != "0"
            label = f"refresh, {size_name(size)} of other lines{', names dense' if dense else ''}"
            floor_label = "plain read of the log"
            target = 2.0
        rows.append((label, show_time(figure), f"{show_time(floor)} ({floor_label})",
                     f"{ratio:.2f}x", f"<= {target:g}x", ratio <= target))
    return rows


def read_values(path):
    values = {}
    with open(path) as f:
        for line in f:
            name, value = line.split()
            values[name] = float(value)
    return values


PERCENTILES = (("median", "median"), ("p99", "99th percentile"))


def latency_rows(values, floors, ms_targets=None):
    """One row a percentile: the helper's trigger latency, shown once, against
    every floor timed in the same run. floors: (key, name, ratio targets by
    percentile, None where there is none); ms_targets: absolute targets by
    percentile."""
    flips = int(values["latency.flips"])
    batches = int(values.get("latency.batches", 0))
    rows = []
    for key, label in PERCENTILES:
        helper = values[f"latency.helper.{key}_ms"]
        shown, ratios, targets = [], [], []
        met = True
        ms_target = (ms_targets or {}).get(key)
        if ms_target is not None:
            targets.append(f"<= {ms_target:g} ms")
            met = helper <= ms_target
        for floor_key, name, ratio_targets in floors:
            floor = values[f"latency.{floor_key}.{key}_ms"]
            ratio = helper / floor
            shown.append(f"{name} {floor:.3f} ms")
            # The median's ratio is the median of the batches' ratios, each
            # batch's flips interleaved with the floor's.
            batched = values.get(f"latency.{floor_key}.batch_ratio")
            if key == "median" and batched is not None:
                ratio = batched
            ratios.append(f"{ratio:.2f}x")
            target = ratio_targets.get(key)
            if target is not None:
                targets.append(f"<= {target:g}x {name}")
                met = met and ratio <= target
        of = f"{flips} flips" + (f" (ratio: median of {batches} batches)" if key == "median" and batches else "")
        rows.append((f"trigger latency, {label} of {of}", f"{helper:.3f} ms", ", ".join(shown),
                     ", ".join(ratios), ", ".join(targets) or "-", met))
    return rows


def process_rows(path):
    values = read_values(path)
    rows = latency_rows(values, (("floor", "wake-up", {"median": 3.0, "p99": 5.0}),
                                 ("passfloor", "pass", {"median": 1.2, "p99": 1.2})))
    seconds = values["idle.seconds"]
    for key, label in (("keyboard", "keyboard open, no key"), ("ended", "standard input ended")):
        share = values[f"idle.{key}.cpu_share"] * 100
        rows.append((f"idle cost over {seconds:.0f} s, {label}", f"{share:.3f}% of a core", "-", "-",
                     "< 0.5%", share < 0.5))
    large = values["idle.large.cpu_share"] * 100
    rows.append((f"idle cost over {seconds:.0f} s, 190 MB log, listing at its end", f"{large:.3f}% of a core",
                 "-", "-", "< 0.5%", large < 0.5))
    helper = values["frames.helper.cpu_share"] * 100
    floor = values["frames.floor.cpu_share"] * 100
    ratio = values.get("frames.ratio", helper / floor if floor > 0 else float("inf"))
    rows.append((f"log dumped 100 times a second as an engine dumps it, no flip, {seconds:.0f} s",
                 f"{helper:.3f}% of a core", f"once a dump {floor:.3f}%", f"{ratio:.2f}x", "<= 1.3x",
                 ratio <= 1.3))
    return rows


def with_server(values, key):
    """A program's share and its Wine server's, in percent of a core."""
    return values[f"{key}.cpu_share"] * 100, values[f"{key}.server_share"] * 100


def windows_rows(path):
    values = read_values(path)
    rows = latency_rows(values, (("floor", "wake-up", {"median": 2.0}), ("passfloor", "pass", {})),
                        {"median": 1.0, "p99": 5.0})
    seconds = values["idle.seconds"]
    alone = values["idle.alone.server_share"] * 100
    rows.append((f"idle over {seconds:.0f} s, Wine server alone", f"server {alone:.3f}%", "-", "-", "-",
                 True))
    # The server spends what it spends alone whatever runs: the targets are
    # for what a program adds to it, its own share and the server's beyond
    # that.
    for key, label, target in (("floor", "wake-up floor", None), ("keyboard", "keyboard open, no key", 0.2),
                               ("ended", "standard input ended", 0.2),
                               ("large", "190 MB log, listing at its end", 0.5)):
        own, server = with_server(values, f"idle.{key}")
        added = own + max(server - alone, 0)
        rows.append((f"idle over {seconds:.0f} s, {label}",
                     f"{own + server:.3f}% ({own:.3f}% + server {server:.3f}%), adds {added:.3f}%", "-", "-",
                     f"adds < {target:g}%" if target else "-", target is None or added < target))
    own, server = with_server(values, "frames.helper")
    floor_own, floor_server = with_server(values, "frames.floor")
    floor = floor_own + floor_server
    rows.append((f"log dumped 100 times a second as an engine dumps it, no flip, {seconds:.0f} s",
                 f"{own + server:.3f}% ({own:.3f}% + server {server:.3f}%)",
                 f"once a dump {floor:.3f}% ({floor_own:.3f}% + server {floor_server:.3f}%)",
                 f"{values.get('frames.ratio', (own + server) / floor if floor > 0 else 0):.2f}x",
                 "<= 2%", own + server <= 2.0))
    return rows


def main():
    if sys.argv[1] == "--windows":
        rows = windows_rows(sys.argv[2])
    else:
        rows = process_rows(sys.argv[2]) + in_process_rows(sys.argv[1])
    header = ("figure", "helper", "floor", "ratio", "target", "met")
    lines = [header] + [row[:5] + ("yes" if row[5] else "NO",) for row in rows]
    widths = [max(len(line[k]) for line in lines) for k in range(len(header))]

    def show(line):
        return "| " + " | ".join(cell.ljust(width) for cell, width in zip(line, widths)) + " |"

    print(show(header))
    print("|" + "|".join("-" * (width + 2) for width in widths) + "|")
    for line in lines[1:]:
        print(show(line))
    return 0 if all(row[5] for row in rows) else 1


if __name__ == "__main__":
    sys.exit(main())
