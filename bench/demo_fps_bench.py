"""Frames per second of the whole demo against a bare loop of its backdrop, in one run.

Runs, on one display, the bare loop, then the demo (to its own end, about 25 s, sound to
SDL's disk driver), repeated for the rounds asked, and prints each figure, the medians and
the demo's share of the bare loop's rate."""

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
    parser.add_argument("--rounds", type=int, default=2)
    parser.add_argument("--bare-seconds", type=float, default=8.0)
    args = parser.parse_args()
    if "DISPLAY" not in os.environ:
        sys.exit("needs a display: . tools/xvfb.sh; redhill_ensure_display")

    bare_loop = [str(args.build_dir / "bench" / "backdrop_loop_bench"), str(args.bare_seconds)]
    demo = [str(args.build_dir / "demo" / "demo")]
    with tempfile.TemporaryDirectory() as scratch:
        env = dict(os.environ, SDL_AUDIODRIVER="disk", SDL_DISKAUDIODELAY="23",
                   SDL_DISKAUDIOFILE=os.path.join(scratch, "audio.raw"))
        bare, whole = [], []
        # Turns alternate, so a change in the machine's load falls on both.
        for round_number in range(1, args.rounds + 1):
            bare.append(frame_rate(bare_loop, env))
            print(f"round {round_number}: bare loop {bare[-1]:8.1f} fps", flush=True)
            whole.append(frame_rate(demo, env))
            print(f"round {round_number}: demo      {whole[-1]:8.1f} fps", flush=True)
    bare_median, demo_median = statistics.median(bare), statistics.median(whole)
    print(f"median: bare loop {bare_median:.1f} fps, demo {demo_median:.1f} fps")
    print(f"demo / bare loop: {demo_median / bare_median:.2f} (target >= 0.80)")


if __name__ == "__main__":
    main()
