#!/usr/bin/python3
# SPDX-License-Identifier: MIT
"""What a script pays per call of sonavox, through Python: update() with nothing queued, one
density query over all 512 bins, one spectrum update. Needs the built module on PYTHONPATH."""

import statistics
import timeit

import sonavox


def main():
    system = sonavox.System(False)
    fft = sonavox.FFT()
    fft.updateSpectrum(1.0)
    names = {"system": system, "fft": fft, "empty": lambda: None}
    cases = [
        ("System.update(), no events", "system.update()", 20000),
        ("FFT.getSpectralDensity(0, 512)", "fft.getSpectralDensity(0, 512)", 100000),
        ("FFT.updateSpectrum(0.5)", "fft.updateSpectrum(0.5)", 100000),
        ("empty Python call (for scale)", "empty()", 100000),
    ]
    for name, statement, number in cases:
        runs = [t / number * 1e9
                for t in timeit.repeat(statement, number=number, repeat=7, globals=names)]
        print(f"{name:48s} best {min(runs):10.1f} ns   median {statistics.median(runs):10.1f} ns")


if __name__ == "__main__":
    main()
