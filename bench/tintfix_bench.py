# SPDX-License-Identifier: MIT
"""Throughput of tintfix.convert on 64 MiB, against memcpy and Pillow's un-premultiply,
all measured in the same run. Run with Debian's /usr/bin/python3 and the built modules
on PYTHONPATH (the bench_tintfix target does both)."""

import argparse
import ctypes
import statistics
import time

import numpy as np
from PIL import Image

import tintfix

try:
    import _tintfix_kernels
except ImportError:  # the test-only module is optional here
    _tintfix_kernels = None

SIZE = 64 * 1024 * 1024
WIDTH, HEIGHT = 4096, SIZE // (4 * 4096)
MEMCPY_TARGET = 0.6
PILLOW_TARGET = 40.0


def premultiplied_pixels(seed=1):
    rng = np.random.default_rng(seed)
    pixels = rng.integers(0, 256, size=(WIDTH * HEIGHT, 4), dtype=np.uint8)
    # Colour no brighter than alpha, as a real premultiplied image would be.
    alpha = pixels[:, 3:4].astype(np.uint16)
    pixels[:, :3] = (pixels[:, :3].astype(np.uint16) * alpha // 255).astype(np.uint8)
    return pixels.tobytes()


class Candidate:
    def __init__(self, name, run, prepare=None, every=1):
        self.name, self.run, self.prepare, self.every = name, run, prepare, every
        self.times = []


def measure(candidates, rounds):
    """Runs every candidate once per round (the slow ones every few rounds), so a
    change in the machine's load falls on all of them alike; `prepare` is not timed."""
    for round_number in range(rounds):
        for c in candidates:
            if round_number % c.every:
                continue
            if c.prepare:
                c.prepare()
            start = time.perf_counter()
            c.run()
            c.times.append(time.perf_counter() - start)


def main():
    parser = argparse.ArgumentParser(description=__doc__.splitlines()[0])
    parser.add_argument("--rounds", type=int, default=15)
    args = parser.parse_args()

    source = premultiplied_pixels()
    target = bytearray(SIZE)
    spare = bytearray(SIZE)
    pristine = bytearray(source)
    # The ctypes views keep their bytearrays exported (and alive) for the whole run.
    views = [ctypes.c_char.from_buffer(b) for b in (pristine, target, spare)]
    src_ptr, dst_ptr, spare_ptr = (ctypes.addressof(v) for v in views)
    restore = lambda: ctypes.memmove(dst_ptr, src_ptr, SIZE)  # noqa: E731
    target_np, spare_np = np.frombuffer(target, np.uint8), np.frombuffer(spare, np.uint8)

    candidates = [
        Candidate("memcpy (ctypes.memmove)", lambda: ctypes.memmove(spare_ptr, dst_ptr, SIZE)),
        Candidate("memcpy (numpy.copyto)", lambda: np.copyto(spare_np, target_np)),
        Candidate("tintfix.convert", lambda: tintfix.convert(target, WIDTH, HEIGHT), restore),
    ]
    if _tintfix_kernels is not None:
        for name in _tintfix_kernels.available():
            run = lambda name=name: _tintfix_kernels.convert(name, target, WIDTH, HEIGHT)  # noqa: E731
            candidates.append(Candidate(f"  kernel {name}", run, restore, every=3 if name == "scalar" else 1))
    pillow = Candidate("Pillow RGBa -> RGBA",
                       lambda: Image.frombuffer("RGBa", (WIDTH, HEIGHT), source, "raw", "RGBa", 0, 1).convert("RGBA"),
                       every=3)
    candidates.append(pillow)
    measure(candidates, args.rounds)

    gbps = lambda seconds: SIZE / seconds / 1e9  # noqa: E731
    print(f"{SIZE // (1024 * 1024)} MiB, {WIDTH} x {HEIGHT} pixels, best and median of the runs; GB = 1e9 bytes")
    if _tintfix_kernels is not None:
        print(f"public convert uses the {_tintfix_kernels.fastest()} kernel")
    for c in candidates:
        best, median = min(c.times), statistics.median(c.times)
        print(f"{c.name:26s} {gbps(best):7.2f} GB/s best  {gbps(median):7.2f} GB/s median  {best * 1e3:8.2f} ms")

    def ratio(label, slower, faster, target, pick):
        value = pick(slower.times) / pick(faster.times)
        verdict = "met" if value >= target else "MISSED"
        return f"{label} {value:6.2f} {verdict}"

    memcpy = min(candidates[:2], key=lambda c: min(c.times))
    convert = candidates[2]
    for label, slower, target in (("convert / memcpy", memcpy, MEMCPY_TARGET), ("convert / Pillow", pillow, PILLOW_TARGET)):
        print(f"{label} (target >= {target}): "
              f"{ratio('best', slower, convert, target, min)}, {ratio('median', slower, convert, target, statistics.median)}")

if __name__ == "__main__":
    main()
