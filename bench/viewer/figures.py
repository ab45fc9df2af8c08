#!/usr/bin/env python3
"""Measures the reference device and the headless viewer on one core, two
cores and the whole machine, with the default settings and with
VOK_D3D8_THREADS=1, and prints the table of docs/performance.md.

Each placement runs in one pass, its programs taking turns, and every
figure is a median over the passes, so the ratios compare runs made under
the same load. Google Benchmark's JSON goes to the output folder, where
bench/plot-frame-times.py reads it.

    bench/viewer/figures.py [--build build/default] [--one 2] [--two 2,3]
                            [--runs 5] [--out out/bench]
"""
import argparse
import json
import os
import statistics
import subprocess
import sys
import time


def placements(args):
    return [("one core", ["taskset", "-c", args.one]), ("two cores", ["taskset", "-c", args.two]),
            ("whole machine", [])]


def slug(name):
    return name.replace(" ", "-")


def run_benchmark(binary, prefix, env, out, runs, extra=()):
    """Median real time of each benchmark over runs whole passes of the
    program, so that a burst of load elsewhere touches every benchmark
    alike rather than the repetitions of one. The passes' JSON is kept."""
    times = {}
    passes = []
    for _ in range(runs):
        cmd = prefix + [binary, "--benchmark_format=json", *extra]
        result = subprocess.run(cmd, env=env, check=True, stdout=subprocess.PIPE, text=True)
        data = json.loads(result.stdout)
        passes.append(data)
        for b in data["benchmarks"]:
            times.setdefault(b["run_name"], []).append(b["real_time"])  # in the benchmark's unit (ms here)
    medians = {name: statistics.median(values) for name, values in times.items()}
    with open(out, "w") as f:
        # The first pass's context with one median entry per benchmark.
        json.dump({"context": passes[0]["context"],
                   "benchmarks": [{"run_name": name, "aggregate_name": "median", "real_time": value,
                                   "time_unit": "ms"} for name, value in medians.items()]}, f, indent=1)
    return medians


def round_trip(tool, cpus):
    """The round trip of a cache line between the first two CPUs of a
    taskset list such as "0,1" (bench/machine/core_round_trip), in ns, or
    None. Two cores that share a cache answer in tens of ns, two that do
    not in hundreds, and their two-thread figures differ accordingly."""
    parts = cpus.split(",")
    if len(parts) != 2 or not all(p.isdigit() for p in parts) or not os.access(tool, os.X_OK):
        return None
    result = subprocess.run([tool, *parts], stdout=subprocess.PIPE, stderr=subprocess.DEVNULL, text=True)
    try:
        return float(result.stdout.split()[-2]) if result.returncode == 0 else None
    except (IndexError, ValueError):
        return None


def time_processes(commands, runs):
    """Median wall time of each (cmd, env), the commands taking turns."""
    times = [[] for _ in commands]
    for _ in range(runs):
        for i, (cmd, env) in enumerate(commands):
            start = time.perf_counter()
            subprocess.run(cmd, env=env, check=True, stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)
            times[i].append(time.perf_counter() - start)
    return [statistics.median(t) for t in times]


def main():
    parser = argparse.ArgumentParser(description=__doc__.split("\n\n")[0])
    parser.add_argument("--build", default="build/default")
    parser.add_argument("--one", default="2", help="the CPU for one core (taskset -c)")
    parser.add_argument("--two", default="2,3", help="the CPUs for two cores")
    parser.add_argument("--runs", type=int, default=5)
    parser.add_argument("--ticks", type=int, default=2000)
    parser.add_argument("--out", default="out/bench")
    args = parser.parse_args()
    os.makedirs(args.out, exist_ok=True)
    device_bench = os.path.join(args.build, "bench/d3d8/d3d8_bench")
    viewer_bench = os.path.join(args.build, "bench/viewer/viewer_bench")
    viewer = os.path.join(args.build, "app/vokviewer")
    for path in (device_bench, viewer_bench, viewer):
        if not os.access(path, os.X_OK):
            sys.exit(f"figures.py: {path} is missing; build the default preset first")
    default_env = {k: v for k, v in os.environ.items() if k != "VOK_D3D8_THREADS"}
    one_env = dict(default_env, VOK_D3D8_THREADS="1")

    trip_tool = os.path.join(args.build, "bench/machine/core_round_trip")
    trips = []
    rows = []
    for name, prefix in placements(args):
        if name == "two cores":
            trips.append(round_trip(trip_tool, args.two))
        device = run_benchmark(device_bench, prefix, default_env, os.path.join(args.out, f"d3d8-{slug(name)}.json"),
                               args.runs)
        viewer_default = run_benchmark(viewer_bench, prefix, default_env,
                                       os.path.join(args.out, f"viewer-{slug(name)}.json"), args.runs)
        viewer_one = run_benchmark(viewer_bench, prefix, one_env,
                                   os.path.join(args.out, f"viewer-{slug(name)}-threads1.json"), args.runs,
                                   ["--benchmark_filter=BM_Tick"])
        ticks = prefix + [viewer, "--headless", "--dir", "assets", "--ticks", str(args.ticks)]
        ticks_default, ticks_one = time_processes([(ticks, default_env), (ticks, one_env)], args.runs)
        rows.append((name, device, viewer_default, viewer_one, ticks_default, ticks_one))
        if name == "two cores":
            trips.append(round_trip(trip_tool, args.two))

    def frame(d, w, h, t):
        return d.get(f"Frame/w:{w}/h:{h}/threads:{t}/real_time")

    print("| measure (median of %d passes) | %s |" % (args.runs, " | ".join(r[0] for r in rows)))
    print("|---|" + "---|" * len(rows))

    def line(label, values):
        print(f"| {label} | " + " | ".join(values) + " |")

    line(f"{args.ticks} headless ticks, defaults (s)", [f"{r[4]:.2f}" for r in rows])
    line(f"{args.ticks} headless ticks, VOK_D3D8_THREADS=1 (s)", [f"{r[5]:.2f}" for r in rows])
    line("ratio defaults / one thread", [f"{r[4] / r[5]:.2f}" for r in rows])
    line("viewer tick 640x480, defaults (ms)", [f"{r[2]['BM_Tick/640/480/real_time']:.3f}" for r in rows])
    line("viewer tick 640x480, one thread (ms)", [f"{r[3]['BM_Tick/640/480/real_time']:.3f}" for r in rows])
    line("viewer tick 1920x1080, defaults (ms)", [f"{r[2]['BM_Tick/1920/1080/real_time']:.3f}" for r in rows])
    line("start-up to first frame, defaults (ms)", [f"{r[2]['BM_StartupToFirstFrame/real_time']:.1f}" for r in rows])
    for w, h in ((640, 480), (1920, 1080)):
        line(f"scene {w}x{h}, defaults (ms)", [f"{frame(r[1], w, h, 0):.3f}" for r in rows])
        line(f"scene {w}x{h}, 1 thread (ms)", [f"{frame(r[1], w, h, 1):.3f}" for r in rows])
        line(f"scene {w}x{h}, 2 threads (ms)", [f"{frame(r[1], w, h, 2):.3f}" for r in rows])
        line(f"scene {w}x{h}, speed-up defaults / 1 thread",
             [f"{frame(r[1], w, h, 1) / frame(r[1], w, h, 0):.2f}" for r in rows])
        line(f"scene {w}x{h}, speed-up 2 / 1 threads",
             [f"{frame(r[1], w, h, 1) / frame(r[1], w, h, 2):.2f}" for r in rows])
        line(f"scene {w}x{h}, frames a second, defaults", [f"{1000.0 / frame(r[1], w, h, 0):.0f}" for r in rows])
    if all(t is not None for t in trips):
        line("two cores' round trip before / after (ns)",
             [" / ".join(f"{t:.0f}" for t in trips) if r[0] == "two cores" else "" for r in rows])


if __name__ == "__main__":
    main()
