# SPDX-License-Identifier: MIT
"""Frames per second of the demo against a bare loop of its backdrop, in one run.

First `backdrop_loop_bench`: in one window, turns of the bare loop (clear, the backdrop's
5,240 quads, swap) and of the demo's whole pass (overlays, scroller and fade included, the
song not read), so a change in the machine's load falls on both. Then the demo itself, run to
its own end (about 25 s, sound to SDL's disk driver), for the rate it reports. Uses the
session's display, or a private virtual one when DISPLAY is unset.

    PYTHONPATH=support /usr/bin/python3 bench/demo_fps_bench.py [--build-dir build] ...
"""

import argparse
import os
import re
import statistics
import subprocess
import sys
import tempfile
from pathlib import Path

from redhill_support.demo_process import DemoRun
from redhill_support.display import current_or_private_display

SOURCE_DIR = Path(__file__).resolve().parents[1]
FPS_LINE = re.compile(r"FPS = ([0-9.]+)")


def frame_rate(demo, display, audio_file):
    run = DemoRun([demo], display, cwd=SOURCE_DIR, audio_file=audio_file)
    status, output, errors, _ = run.finish(timeout=120)
    found = FPS_LINE.search(output)
    if status != 0 or not found:
        sys.exit(f"{demo} failed ({status}):\n{output}{errors}")
    return float(found.group(1))


def main():
    parser = argparse.ArgumentParser(description=__doc__)
    parser.add_argument("--build-dir", type=Path, default=SOURCE_DIR / "build")
    parser.add_argument("--turns", type=int, default=5)
    parser.add_argument("--turn-seconds", type=float, default=2.0)
    parser.add_argument("--demo-runs", type=int, default=1)
    args = parser.parse_args()
    with current_or_private_display() as display:
        measure(args, display)


def measure(args, display):
    loop_bench = [str(args.build_dir / "bench" / "backdrop_loop_bench"), str(args.turns), str(args.turn_seconds)]
    turns = subprocess.run(loop_bench, cwd=SOURCE_DIR, env=dict(os.environ, DISPLAY=display), capture_output=True,
                           text=True, timeout=600)
    if turns.returncode != 0:
        sys.exit(f"backdrop_loop_bench failed ({turns.returncode}):\n{turns.stdout}{turns.stderr}")
    print(turns.stdout, end="", flush=True)

    demo = args.build_dir / "demo" / "demo"
    with tempfile.TemporaryDirectory() as scratch:
        whole = []
        for run in range(1, args.demo_runs + 1):
            whole.append(frame_rate(demo, display, Path(scratch) / "audio.raw"))
            print(f"demo run {run}: {whole[-1]:.1f} fps (its own report)", flush=True)
    if whole:
        print(f"demo runs, median: {statistics.median(whole):.1f} fps")


if __name__ == "__main__":
    main()
