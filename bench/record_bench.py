#!/usr/bin/python3
# SPDX-License-Identifier: MIT
"""The frame-by-frame recording's speed against real time, and its per-frame costs: each run
of `demo --record` on a private virtual display reports its speed and the time per frame spent
reading the frame back and handing it to ffmpeg; printed as best and median over the runs.

    PYTHONPATH=support /usr/bin/python3 bench/record_bench.py [--build-dir build] [--runs 3]
"""

import argparse
import os
import re
import statistics
import subprocess
import tempfile
from pathlib import Path

from redhill_support.display import private_display

ROOT = Path(__file__).resolve().parents[1]
FIGURES = {
    "speed (x real time)": (r"\(([0-9.]+)x real time\) to ", max),
    "read-back (ms a frame)": (r"^read-back ([0-9.]+) ms a frame", min),
    "hand-over (ms a frame)": (r"hand-over to ffmpeg ([0-9.]+) ms a frame", min),
    "whole show (s)": (r" in ([0-9.]+) s \(", min),
}


def main():
    parser = argparse.ArgumentParser(description=__doc__.splitlines()[0])
    parser.add_argument("--build-dir", type=Path, default=ROOT / "build")
    parser.add_argument("--runs", type=int, default=3)
    args = parser.parse_args()
    demo = args.build_dir / "demo" / "demo"
    values = {name: [] for name in FIGURES}
    with tempfile.TemporaryDirectory() as folder, private_display() as display:
        for run in range(args.runs):
            done = subprocess.run([str(demo), "--record", f"{folder}/show.mp4"], cwd=ROOT,
                                  env=dict(os.environ, DISPLAY=display), capture_output=True, text=True, check=True)
            for name, (pattern, _) in FIGURES.items():
                values[name].append(float(re.search(pattern, done.stdout, re.M).group(1)))
            print(f"run {run + 1}: " + ", ".join(f"{name} {values[name][-1]}" for name in FIGURES), flush=True)
    for name, (_, best) in FIGURES.items():
        print(f"{name:24} best {best(values[name]):8.2f}   median {statistics.median(values[name]):8.2f}")


if __name__ == "__main__":
    main()
