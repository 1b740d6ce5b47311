#!/usr/bin/python3
# SPDX-License-Identifier: MIT
"""Plays a song and prints each note as it is heard: the instrument, the order playing, the time.

    PYTHONPATH=build/python /usr/bin/python3 examples/sonavox_notes.py [song.xm] [--seconds 8] [--silent]

--silent (or SONAVOX_SILENT=1 in the environment) plays through the library's silent output,
which keeps real time without a sound card.
"""

import argparse
import os
import time
from pathlib import Path

import sonavox

SONG = Path(__file__).resolve().parent.parent / "data" / "plinkplon.xm"


def main():
    parser = argparse.ArgumentParser(description=__doc__.splitlines()[0])
    parser.add_argument("song", nargs="?", type=Path, default=SONG, help="a music module (default: %(default)s)")
    parser.add_argument("--seconds", type=float, default=8.0, help="how long to play (default: %(default)s)")
    parser.add_argument("--silent", action="store_true", default=bool(os.environ.get("SONAVOX_SILENT")),
                        help="no sound card: the silent output")
    args = parser.parse_args()

    system = sonavox.System(not args.silent)
    start = time.monotonic()
    notes = 0
    with system.createSound(args.song) as song:

        def on_note(instrument):
            nonlocal notes
            notes += 1
            print(f"{time.monotonic() - start:6.2f} s  order {song.getOrder():2}  instrument {instrument:2}", flush=True)

        song.setInstCallback(on_note)
        song.play()
        while time.monotonic() - start < args.seconds:
            system.update()  # the callbacks run here, on this thread
            time.sleep(0.01)
    print(f"{notes} notes in {args.seconds:g} s")


if __name__ == "__main__":
    main()
