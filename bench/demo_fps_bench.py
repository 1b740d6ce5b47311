"""Frames per second of the demo against a bare loop of its backdrop, in one run.

First `backdrop_loop_bench`: in one window, turns of the bare loop (clear, the backdrop's
5,240 quads, swap) and of the demo's whole pass (overlays, scroller and fade included, the
song not read), so a change in the machine's load falls on both. Then the demo itself, run to
its own end (about 25 s, sound to SDL's disk driver), for the rate it reports."""

import argparse
import os
import re
import statistics
import subprocess
import sys
import tempfile
from pathlib import Path

SOURCE_DIR = Path(__file__).resolve().parents[1]
FPS_LINE = re.compile(r"FPS = ([0-9.]+)")


def frame_rate(command, env):
    done = subprocess.run(command, cwd=SOURCE_DIR, env=env, capture_output=True, text=True, timeout=120)
    found = FPS_LINE.search(done.stdout)
    if done.returncode != 0 or not found:
        sys.exit(f"{command[0]} failed ({done.returncode}):\n{done.stdout}{done.stderr}")
    return float(found.group(1))


def main():
    parser = argparse.ArgumentParser(description=__doc__)
    parser.add_argument("--build-dir", type=Path, default=SOURCE_DIR / "build")
    parser.add_argument("--turns", type=int, default=5)
    parser.add_argument("--turn-seconds", type=float, default=2.0)
    parser.add_argument("--demo-runs", type=int, default=1)
    args = parser.parse_args()
    if "DISPLAY" not in os.environ:
        sys.exit("needs a display: . tools/xvfb.sh; redhill_ensure_display")

    loop_bench = [str(args.build_dir / "bench" / "backdrop_loop_bench"), str(args.turns), str(args.turn_seconds)]
    turns = subprocess.run(loop_bench, cwd=SOURCE_DIR, capture_output=True, text=True, timeout=600)
    if turns.returncode != 0:
        sys.exit(f"backdrop_loop_bench failed ({turns.returncode}):\n{turns.stdout}{turns.stderr}")
    print(turns.stdout, end="", flush=True)

    demo = [str(args.build_dir / "demo" / "demo")]
    with tempfile.TemporaryDirectory() as scratch:
        env = dict(os.environ, SDL_AUDIODRIVER="disk", SDL_DISKAUDIODELAY="23",
                   SDL_DISKAUDIOFILE=os.path.join(scratch, "audio.raw"))
        whole = []
        for run in range(1, args.demo_runs + 1):
            whole.append(frame_rate(demo, env))
            print(f"demo run {run}: {whole[-1]:.1f} fps (its own report)", flush=True)
    if whole:
        print(f"demo runs, median: {statistics.median(whole):.1f} fps")


if __name__ == "__main__":
    main()
