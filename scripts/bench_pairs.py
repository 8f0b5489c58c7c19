#!/usr/bin/env python3
"""Runs two commands in turn - A B A B ... - and compares them: wall time and peak memory of each
run, medians, and the ratio A/B (the median of the ratios of the pairs, so that a change in the
machine's speed during the run touches both sides alike).

    scripts/bench_pairs.py [--runs N] [--warmup W] [--ignore-failure] [--prepare 'CMD']
                           [--prepare-a 'CMD'] [--prepare-b 'CMD'] NAME_A 'COMMAND_A' NAME_B 'COMMAND_B'

Each command is a shell command line run with `exec` under GNU time (/usr/bin/time), so that the
time and the peak memory are the command's own (its largest resident set, from the operating
system's accounting of the finished process). Prints one line per side and the ratio; --json FILE also writes them.
A command that fails stops the comparison, unless --ignore-failure (grep and rg fail when they find nothing).
--prepare runs a shell command, untimed, before every run of either side (e.g. dropping files from the page
cache); --prepare-a and --prepare-b before every run of that side only, after --prepare. A preparation that
fails stops the comparison.
"""

import argparse
import json
import statistics
import subprocess
import tempfile
import time


def run_once(command, ignore_failure=False):
    """(wall seconds, peak MiB, cpu seconds) of one run, as GNU time reports them for the command
    (its own small process is what the command replaces, so the memory floor is low)."""
    with tempfile.NamedTemporaryFile("r", suffix=".time") as report:
        start = time.perf_counter()
        code = subprocess.call(["/usr/bin/time", "-q", "-f", "%M %U %S", "-o", report.name,
                                "/bin/sh", "-c", "exec " + command])
        wall = time.perf_counter() - start
        if code != 0 and not ignore_failure:
            raise SystemExit("command failed (%d): %s" % (code, command))
        peak_kib, user, system = report.read().split()[-3:]
    return wall, int(peak_kib) / 1024.0, float(user) + float(system)


def prepare(*commands):
    """Runs the untimed preparations of one run, in order."""
    for command in commands:
        if command and subprocess.call(["/bin/sh", "-c", command]) != 0:
            raise SystemExit("preparation failed: %s" % command)


def main():
    parser = argparse.ArgumentParser(description=__doc__, formatter_class=argparse.RawDescriptionHelpFormatter)
    parser.add_argument("--runs", type=int, default=7)
    parser.add_argument("--warmup", type=int, default=1)
    parser.add_argument("--json")
    parser.add_argument("--ignore-failure", action="store_true")
    parser.add_argument("--prepare")
    parser.add_argument("--prepare-a")
    parser.add_argument("--prepare-b")
    parser.add_argument("name_a")
    parser.add_argument("command_a")
    parser.add_argument("name_b")
    parser.add_argument("command_b")
    args = parser.parse_args()

    def side_a():
        prepare(args.prepare, args.prepare_a)
        return run_once(args.command_a, args.ignore_failure)

    def side_b():
        prepare(args.prepare, args.prepare_b)
        return run_once(args.command_b, args.ignore_failure)

    for _ in range(args.warmup):
        side_a()
        side_b()
    runs = {"a": [], "b": []}
    for _ in range(args.runs):
        runs["a"].append(side_a())
        runs["b"].append(side_b())

    result = {}
    for side, name in (("a", args.name_a), ("b", args.name_b)):
        walls = [r[0] for r in runs[side]]
        result[side] = {
            "name": name,
            "wall_median_s": statistics.median(walls),
            "wall_min_s": min(walls),
            "wall_max_s": max(walls),
            "cpu_median_s": statistics.median(r[2] for r in runs[side]),
            "peak_median_mib": statistics.median(r[1] for r in runs[side]),
        }
        print("%-28s wall %8.3f s (min %.3f, max %.3f)  cpu %8.3f s  peak %7.1f MiB"
              % (name, result[side]["wall_median_s"], result[side]["wall_min_s"], result[side]["wall_max_s"],
                 result[side]["cpu_median_s"], result[side]["peak_median_mib"]))
    ratios = [a[0] / b[0] for a, b in zip(runs["a"], runs["b"])]
    cpu_ratios = [a[2] / b[2] for a, b in zip(runs["a"], runs["b"]) if b[2] > 0]
    result["ratio_wall"] = statistics.median(ratios)
    result["ratio_cpu"] = statistics.median(cpu_ratios) if cpu_ratios else float("nan")
    print("ratio %s / %s: %.2f wall, %.2f cpu (medians of %d pairs)"
          % (args.name_a, args.name_b, result["ratio_wall"], result["ratio_cpu"], args.runs))
    if args.json:
        with open(args.json, "w") as f:
            json.dump(result, f, indent=1)


if __name__ == "__main__":
    main()
