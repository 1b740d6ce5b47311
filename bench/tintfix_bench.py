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


def timed(run, repeats, prepare=None):
    """Seconds per run: (best, median) over `repeats`, `prepare` left out of the timing."""
    times = []
    for _ in range(repeats):
        if prepare:
            prepare()
        start = time.perf_counter()
        run()
        times.append(time.perf_counter() - start)
    return min(times), statistics.median(times)


def main():
    parser = argparse.ArgumentParser(description=__doc__.splitlines()[0])
    parser.add_argument("--repeats", type=int, default=15)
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

    rows = [("memcpy (ctypes.memmove)", timed(lambda: ctypes.memmove(spare_ptr, dst_ptr, SIZE), args.repeats)),
            ("memcpy (numpy.copyto)", timed(lambda: np.copyto(spare_np, target_np), args.repeats)),
            ("tintfix.convert", timed(lambda: tintfix.convert(target, WIDTH, HEIGHT), args.repeats, restore))]
    if _tintfix_kernels is not None:
        for name in _tintfix_kernels.available():
            run = lambda name=name: _tintfix_kernels.convert(name, target, WIDTH, HEIGHT)  # noqa: E731
            rows.append((f"  kernel {name}", timed(run, args.repeats if name != "scalar" else 5, restore)))
    pillow = timed(lambda: Image.frombuffer("RGBa", (WIDTH, HEIGHT), source, "raw", "RGBa", 0, 1).convert("RGBA"),
                   max(3, args.repeats // 3))
    rows.append(("Pillow RGBa -> RGBA", pillow))

    gbps = lambda seconds: SIZE / seconds / 1e9  # noqa: E731
    print(f"{SIZE // (1024 * 1024)} MiB, {WIDTH} x {HEIGHT} pixels, best and median of the runs; GB = 1e9 bytes")
    if _tintfix_kernels is not None:
        print(f"public convert uses the {_tintfix_kernels.fastest()} kernel")
    for name, (best, median) in rows:
        print(f"{name:26s} {gbps(best):7.2f} GB/s best  {gbps(median):7.2f} GB/s median  {best * 1e3:8.2f} ms")

    memcpy_best = min(rows[0][1][0], rows[1][1][0])
    convert_best = rows[2][1][0]
    memcpy_ratio = memcpy_best / convert_best
    pillow_ratio = pillow[0] / convert_best
    print(f"convert / memcpy: {memcpy_ratio:.2f} (target >= {MEMCPY_TARGET}) "
          f"{'met' if memcpy_ratio >= MEMCPY_TARGET else 'MISSED'}")
    print(f"convert / Pillow: {pillow_ratio:.1f} (target >= {PILLOW_TARGET}) "
          f"{'met' if pillow_ratio >= PILLOW_TARGET else 'MISSED'}")


if __name__ == "__main__":
    main()
