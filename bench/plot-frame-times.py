#!/usr/bin/env python3
"""Plots the reference device's frame time against threads and resolution
from Google Benchmark JSON of bench/d3d8/d3d8_bench (as written by
bench/viewer/figures.py), one line per resolution and placement.

    python3 bench/plot-frame-times.py out/bench/d3d8-*.json -o docs/images/frame-times.png

Needs matplotlib (Debian: python3-matplotlib), which the project's own
install lists leave out: only this plot uses it.
"""
import argparse
import json
import os
import re

import matplotlib
import matplotlib.ticker

matplotlib.use("Agg")
import matplotlib.pyplot as plt  # noqa: E402

NAME = re.compile(r"Frame/w:(\d+)/h:(\d+)/threads:(\d+)/real_time")


def load(path):
    """{(w, h): {threads: median ms}} of the explicit thread counts (not 0)."""
    with open(path) as f:
        data = json.load(f)
    series = {}
    for b in data["benchmarks"]:
        m = NAME.fullmatch(b.get("run_name", ""))
        if not m or b.get("aggregate_name", "median") != "median":
            continue
        w, h, t = (int(g) for g in m.groups())
        if t > 0:
            series.setdefault((w, h), {})[t] = b["real_time"]
    return series


def main():
    parser = argparse.ArgumentParser(description=__doc__.split("\n\n")[0])
    parser.add_argument("json", nargs="+")
    parser.add_argument("-o", "--output", required=True)
    args = parser.parse_args()
    fig, ax = plt.subplots(figsize=(7, 4.2), dpi=100)
    for path in args.json:
        placement = os.path.basename(path).removeprefix("d3d8-").removesuffix(".json").replace("-", " ")
        for (w, h), points in sorted(load(path).items()):
            threads = sorted(points)
            ax.plot(threads, [points[t] for t in threads], marker="o", label=f"{w}x{h}, {placement}")
    ax.set_xlabel("VOK_D3D8_THREADS (bands)")
    ax.set_ylabel("frame time, ms (median)")
    ax.set_yscale("log")
    ax.yaxis.set_major_formatter(matplotlib.ticker.FormatStrFormatter("%g"))
    ax.yaxis.set_minor_formatter(matplotlib.ticker.FormatStrFormatter("%g"))
    ax.set_title("Benchmark scene: 9 000 lit, textured, blended triangles")
    ax.grid(True, which="both", alpha=0.3)
    ax.legend(fontsize="small")
    fig.tight_layout()
    fig.savefig(args.output)


if __name__ == "__main__":
    main()
