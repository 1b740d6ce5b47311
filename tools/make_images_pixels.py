# SPDX-License-Identifier: MIT
"""Pixel helpers shared by the image generators: crisp text masks, outlines, shading, PNG output.

Pictures are numpy arrays of shape (height, width, 3), uint8. Pure black (0, 0, 0) is see-through in
the demo, so every colour that must show is kept at 1 or above in each channel.
"""

import os

import numpy as np
from PIL import Image, ImageDraw, ImageFont

FONT_DIR = "/usr/share/fonts/truetype/dejavu"
SANS_BOLD = os.path.join(FONT_DIR, "DejaVuSans-Bold.ttf")
OVERSAMPLE = 8  # glyph outlines are rasterised this much larger, then boxed down: even stems at small sizes


def canvas(width, height):
    return np.zeros((height, width, 3), dtype=np.uint8)


def text_mask(text, height, font_path=SANS_BOLD, max_width=None, threshold=0.45):
    """Boolean mask of `text` whose capital height is `height` pixels, cropped to its ink."""
    probe = ImageFont.truetype(font_path, 100 * OVERSAMPLE)
    left, top, right, bottom = probe.getbbox("H")
    size = int(round(100 * OVERSAMPLE * height * OVERSAMPLE / (bottom - top)))
    font = ImageFont.truetype(font_path, size)
    box = font.getbbox(text)
    big = Image.new("L", (box[2] - box[0] + 4 * OVERSAMPLE, box[3] - box[1] + 4 * OVERSAMPLE), 0)
    ImageDraw.Draw(big).text((2 * OVERSAMPLE - box[0], 2 * OVERSAMPLE - box[1]), text, font=font, fill=255)
    ink = np.asarray(big, dtype=np.float64) / 255.0
    rows = np.nonzero(ink.max(axis=1) > 0)[0]
    cols = np.nonzero(ink.max(axis=0) > 0)[0]
    ink = ink[rows[0]:rows[-1] + 1, cols[0]:cols[-1] + 1]
    out_h = max(1, int(round(ink.shape[0] / OVERSAMPLE)))
    out_w = max(1, int(round(ink.shape[1] / OVERSAMPLE)))
    if max_width is not None and out_w > max_width:
        out_w = max_width
    return box_down(ink, out_w, out_h) >= threshold


def box_down(ink, width, height):
    """Area-average a grey image down to width × height."""
    img = Image.fromarray(np.round(ink * 255).astype(np.uint8), "L").resize((width, height), Image.BOX)
    return np.asarray(img, dtype=np.float64) / 255.0


def dilate(mask, steps=1, diagonal=True):
    out = mask.copy()
    for _ in range(steps):
        grown = out.copy()
        grown[1:, :] |= out[:-1, :]
        grown[:-1, :] |= out[1:, :]
        grown[:, 1:] |= out[:, :-1]
        grown[:, :-1] |= out[:, 1:]
        if diagonal:
            grown[1:, 1:] |= out[:-1, :-1]
            grown[1:, :-1] |= out[:-1, 1:]
            grown[:-1, 1:] |= out[1:, :-1]
            grown[:-1, :-1] |= out[1:, 1:]
        out = grown
    return out


def enclosed(mask):
    """Pixels outside `mask` that cannot reach the frame's edge without crossing it: holes."""
    h, w = mask.shape
    free = np.ones((h + 2, w + 2), bool)
    free[1:-1, 1:-1] = ~mask
    reached = np.zeros_like(free)
    reached[0, :] = reached[-1, :] = reached[:, 0] = reached[:, -1] = True
    while True:
        grown = dilate(reached, diagonal=False) & free
        if (grown == reached).all():
            return free[1:-1, 1:-1] & ~reached[1:-1, 1:-1]
        reached = grown


def shifted(mask, dx, dy):
    """The mask moved by (dx, dy), with what leaves the frame dropped."""
    out = np.zeros_like(mask)
    h, w = mask.shape
    out[max(dy, 0):h + min(dy, 0), max(dx, 0):w + min(dx, 0)] = \
        mask[max(-dy, 0):h + min(-dy, 0), max(-dx, 0):w + min(-dx, 0)]
    return out


def lit_edges(mask):
    """(top-left edge, bottom-right edge) pixels of a mask: light falls from the upper left."""
    inside = mask
    light = inside & ~(shifted(inside, 1, 0) & shifted(inside, 0, 1))
    dark = inside & ~(shifted(inside, -1, 0) & shifted(inside, 0, -1))
    return light & ~dark, dark & ~light


def gradient(height, stops):
    """Rows of colour through `stops` [(position 0..1, (r, g, b)), ...]."""
    pos = np.linspace(0.0, 1.0, height) if height > 1 else np.zeros(1)
    xs = [s[0] for s in stops]
    return np.stack([np.interp(pos, xs, [s[1][c] for s in stops]) for c in range(3)], axis=1)


def paint(picture, mask, colour, x=0, y=0):
    """Set the pixels of `mask` (placed with its top-left at x, y) to one colour or per-pixel colours."""
    h, w = mask.shape
    region = picture[y:y + h, x:x + w]
    if np.ndim(colour) == 1:
        region[mask] = colour
    else:
        region[mask] = np.asarray(colour)[mask]


def keep_visible(picture, mask=None):
    """Lift pure-black pixels that must show to the darkest visible shade."""
    visible = np.ones(picture.shape[:2], bool) if mask is None else mask
    black = visible & (picture.max(axis=2) == 0)
    picture[black] = (1, 1, 1)
    return picture


def save_png(picture, path):
    if picture.dtype != np.uint8 or picture.ndim != 3 or picture.shape[2] != 3:
        raise ValueError("pictures are 8-bit RGB")
    # Fixed settings and no metadata, so the same pixels always give the same bytes.
    Image.fromarray(picture, "RGB").save(path, format="PNG", optimize=False, compress_level=9)
