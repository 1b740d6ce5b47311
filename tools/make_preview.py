#!/usr/bin/python3
# SPDX-License-Identifier: MIT
"""Paints one frame of the demo from the committed images, to judge them together before the demo runs.

    /usr/bin/python3 tools/make_preview.py OUT.png [--time SECONDS] [--beat]

Backdrop bars and column, logo, sprite with its shadow and the scrolling line follow the demo's own
geometry and blending (black texels see-through; text drawn as two black passes and a coloured one),
rasterised here in numpy without a GL context.
"""

import argparse
import math
import os

import numpy as np
from PIL import Image

HERE = os.path.dirname(os.path.abspath(__file__))
DATA = os.path.join(HERE, "..", "data")
W, H = 640, 480
MESSAGE = " " * 32 + "tame heron presents a tame heron demo called over the red hill"
CHARSET = "abcdefghijklmnopqrstuvwxyz0123456789?!.# "


def load(name):
    return np.asarray(Image.open(os.path.join(DATA, name)).convert("RGB"), dtype=np.float64) / 255.0


def fill(frame, x0, y0, x1, y1, colour):
    # Pixel centres inside the quad are covered, as the GL rasterises.
    c0, c1 = max(0, math.ceil(x0 - 0.5)), min(W, math.ceil(x1 - 0.5))
    r0, r1 = max(0, math.ceil(y0 - 0.5)), min(H, math.ceil(y1 - 0.5))
    if c0 < c1 and r0 < r1:
        frame[r0:r1, c0:c1] = colour


def backdrop(frame, t):
    a = 2 * t
    for y in range(0, 480, 6):
        left = 300 * math.sin(y * (1 / 70) - a) + 320 - 16
        for i in range(32):
            g = ((math.sin(i * 0.0981747704225) + 1) / 2) ** 3
            fill(frame, i + left, y, i + 1 + left, y + 1, (0.5 * g, 0.25 * g, 0))
            fill(frame, i + left, y + 1, i + 1 + left, 480, (g, 0.5 * g, 0))
    for phase, kind in ((0.0, 0), (0.2, 1), (0.4, 2)):
        top = 200 * math.sin(a + phase) + 240
        for i in range(40):
            s = ((math.sin(i * 0.078539816338) + 1) / 2) ** 3
            colour = [(s, 0, 0), (s, s, s), (0, 0, s)][kind]
            fill(frame, 0, i + top, 640, i + top + 1, colour)


def overlay(frame, texels, x, y, scale, shadow=False):
    """Lay texels at window (x, y), each scale × scale pixels; black texels are see-through."""
    big = np.repeat(np.repeat(texels, scale, axis=0), scale, axis=1)
    h, w = min(big.shape[0], H - y), min(big.shape[1], W - x)
    big = big[:h, :w]
    shows = big.max(axis=2) > 0
    region = frame[y:y + h, x:x + w]
    region[shows] = 0.0 if shadow else big[shows]


def text(frame, e):
    font = load("font_12x12.png")
    half_h = 12 * math.tan(math.radians(22.5))
    half_w = half_h * 4 / 3

    def to_window(x_eye, y_eye):
        return 320 + x_eye / half_w * 320, 240 - y_eye / half_h * 240

    w = 0.5 * math.sin(1.7 * e + 2.5) * math.cos(e + 2.5)
    drift, sway = 7 * e, 10 * w
    advance = 0.0
    for i, ch in enumerate(MESSAGE):
        advance += 0.3 if ch == "_" else 1.0
        x = 1.2 * advance - drift + sway
        if ch in " _":
            continue
        y = 0.2 * math.sin(w * e + i) + 0.6
        index = CHARSET.index(ch)
        row, col = divmod(index, 19)
        glyph = font[13 * row:13 * row + 12, 13 * col:13 * col + 12]
        for dx, dy, colour in ((0, 0, None), (-0.4, 0.4, None), (-0.47, 0.47, (1.0, 0.5, 1.0))):
            cx, cy = -1 + 0.6 * (x + dx), -0.8 + y + dy
            left, top = to_window(cx - 0.3, cy + 0.5)
            right, bottom = to_window(cx + 0.3, cy - 0.5)
            c0, c1 = max(0, math.ceil(left - 0.5)), min(W, math.ceil(right - 0.5))
            r0, r1 = max(0, math.ceil(top - 0.5)), min(H, math.ceil(bottom - 0.5))
            for r in range(r0, r1):
                v = min(11, int((r + 0.5 - top) / (bottom - top) * 12))
                for c in range(c0, c1):
                    u = min(11, int((c + 0.5 - left) / (right - left) * 12))
                    texel = glyph[v, u]
                    if texel.max() == 0:
                        continue
                    frame[r, c] = 0.0 if colour is None else (texel * colour) ** 2


def frame_at(t, beat):
    frame = np.zeros((H, W, 3))
    backdrop(frame, t)
    overlay(frame, load("tame.png")[:240, :320], 0, 0, 2)
    sheet = load("gabber.png")
    x0 = 176 if beat else 111
    pose = sheet[71:143, x0:x0 + 64]
    overlay(frame, pose, 20, 344, 2, shadow=True)
    overlay(frame, pose, 14, 338, 2)
    text(frame, t)
    return np.round(np.clip(frame, 0, 1) * 255).astype(np.uint8)


def main():
    parser = argparse.ArgumentParser(description=__doc__.splitlines()[0])
    parser.add_argument("out")
    parser.add_argument("--time", type=float, default=7.0, help="demo time in seconds")
    parser.add_argument("--beat", action="store_true", help="show the sprite's beat pose")
    args = parser.parse_args()
    Image.fromarray(frame_at(args.time, args.beat), "RGB").save(args.out)


if __name__ == "__main__":
    main()
