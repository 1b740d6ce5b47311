#!/usr/bin/python3
# SPDX-License-Identifier: MIT
"""Saves what the demo's window shows SECONDS into a run as a PNG; scripts/take-screenshot.sh
runs it. Uses the session's display, or a private virtual one when DISPLAY is unset, and
SDL's dummy audio driver.

    PYTHONPATH=support /usr/bin/python3 scripts/grab_frame.py DEMO SECONDS OUT.png
"""

import sys
import time
from pathlib import Path

from redhill_support.demo_process import DemoRun
from redhill_support.display import current_or_private_display

ROOT = Path(__file__).resolve().parents[1]


def grab(demo, seconds, display):
    run = DemoRun([demo], display, cwd=ROOT)
    try:
        run.find_window()
        time.sleep(max(0.0, run.started + seconds - time.monotonic()))
        if run.process.poll() is not None:
            sys.exit(f"the demo ended (status {run.process.returncode}) before {seconds} s")
        return run.window_image()
    finally:
        run.close()


def main(argv):
    if len(argv) != 4:
        print(__doc__.strip().splitlines()[-1].strip(), file=sys.stderr)
        return 2
    demo, seconds, out = argv[1], float(argv[2]), Path(argv[3])
    with current_or_private_display() as display:
        picture = grab(demo, seconds, display)
    out.parent.mkdir(parents=True, exist_ok=True)
    picture.save(out)
    print(out)
    return 0


if __name__ == "__main__":
    sys.exit(main(sys.argv))
