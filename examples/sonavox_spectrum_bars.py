#!/usr/bin/python3
# SPDX-License-Identifier: MIT
"""Plays a song and draws its spectrum as bars in the terminal, 16 bands from 31 Hz to 16 kHz.

    PYTHONPATH=build/python /usr/bin/python3 examples/sonavox_spectrum_bars.py [song.xm] [--seconds 6] [--silent]

On a terminal the bars are redrawn in place; into a pipe each frame is one line. --silent (or
SONAVOX_SILENT=1) plays through the library's silent output, for a machine without a sound card.
"""

import argparse
import os
import sys
import time
from pathlib import Path

import sonavox

SONG = Path(__file__).resolve().parent.parent / "data" / "plinkplon.xm"
BINS = 512
BIN_HZ = 32000 / 1024  # the module mixes at 32 kHz and transforms 1024 samples: 31.25 Hz a bin
BANDS = 16
LEVELS = " ▁▂▃▄▅▆▇█"
FRAME_SECONDS = 0.1


def band_edges():
    """Bin ranges [first, end) of BANDS bands, each a like step in pitch, from bin 1 (bin 0 is
    the constant part) to 512; the low ones are at least a bin wide."""
    edges = [1]
    for band in range(1, BANDS + 1):
        edges.append(max(edges[-1] + 1, round(BINS ** (band / BANDS))))
    return list(zip(edges[:-1], edges[1:]))


def main():
    parser = argparse.ArgumentParser(description=__doc__.splitlines()[0])
    parser.add_argument("song", nargs="?", type=Path, default=SONG, help="a music module (default: %(default)s)")
    parser.add_argument("--seconds", type=float, default=6.0, help="how long to play (default: %(default)s)")
    parser.add_argument("--silent", action="store_true", default=bool(os.environ.get("SONAVOX_SILENT")),
                        help="no sound card: the silent output")
    args = parser.parse_args()

    system = sonavox.System(not args.silent)
    fft = sonavox.FFT()
    bands = band_edges()
    loudest = 1e-9
    live = sys.stdout.isatty()
    start_of_line, end_of_line = ("\r", "") if live else ("", "\n")
    print(f"{BANDS} bands, {bands[0][0] * BIN_HZ:.0f} Hz to {bands[-1][1] * BIN_HZ:.0f} Hz")
    start = time.monotonic()
    with system.createSound(args.song) as song:
        song.play()
        while (elapsed := time.monotonic() - start) < args.seconds:
            system.update()
            fft.updateSpectrum(0.5)  # half the new spectrum, half the old: steadier bars
            levels = [fft.getSmoothSpectralDensity(first, end) / (end - first) for first, end in bands]
            loudest = max(loudest, *levels)
            bars = "".join(LEVELS[min(len(LEVELS) - 1, int(level / loudest * len(LEVELS)))] for level in levels)
            print(f"{start_of_line}{elapsed:5.1f} s |{bars}|", end=end_of_line, flush=True)
            time.sleep(FRAME_SECONDS)
    if live:
        print()


if __name__ == "__main__":
    main()
