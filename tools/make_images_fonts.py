# SPDX-License-Identifier: MIT
"""The two bitmap-font atlases: glyphs cut from DejaVu Sans Bold, drawn in capitals with a colour ramp."""

import numpy as np
from PIL import Image, ImageDraw, ImageFont

from make_images_pixels import OVERSAMPLE, SANS_BOLD, box_down, canvas, gradient, lit_edges, paint

ATLAS_SIZE = 256


class AtlasLayout:
    """Where each character's cell lies in an atlas."""

    def __init__(self, charset, per_row, cell_w, cell_h, step_x, step_y, origin_x, origin_y):
        self.charset, self.per_row = charset, per_row
        self.cell_w, self.cell_h = cell_w, cell_h
        self.step_x, self.step_y, self.origin_x, self.origin_y = step_x, step_y, origin_x, origin_y

    def cell(self, index):
        """(left, top) of the index-th character's cell."""
        row, col = divmod(index, self.per_row)
        return self.origin_x + self.step_x * col, self.origin_y + self.step_y * row


SMALL = AtlasLayout("abcdefghijklmnopqrstuvwxyz0123456789?!.# ", 19, 12, 12, 13, 13, 0, 0)
LARGE = AtlasLayout("abcdefghijklmnopqrstuvwxyz-+23456789?!.# ", 12, 14, 17, 16, 18, 23, 11)

# Colour ramps from the top of a capital to its baseline. The scroller squares each texel after
# halving green, so near-white reads as hot pink on screen and the warm end as red.
SMALL_RAMP = [(0.0, (255, 255, 255)), (0.45, (255, 236, 176)), (1.0, (255, 140, 84))]
LARGE_RAMP = [(0.0, (214, 236, 255)), (0.38, (255, 255, 255)), (0.5, (92, 112, 208)), (0.62, (150, 120, 190)),
              (1.0, (255, 214, 120))]


def glyph_mask(char, cap_height, cell_w, cell_h, top):
    """Mask of one capital glyph in a cell: capital tops on row `top`, centred across the cell."""
    probe = ImageFont.truetype(SANS_BOLD, 100 * OVERSAMPLE)
    h_box = probe.getbbox("H")
    size = int(round(100 * OVERSAMPLE * cap_height * OVERSAMPLE / (h_box[3] - h_box[1])))
    font = ImageFont.truetype(SANS_BOLD, size)
    cap_top = font.getbbox("H")[1]
    big = Image.new("L", (cell_w * OVERSAMPLE * 3, cell_h * OVERSAMPLE), 0)
    ImageDraw.Draw(big).text((cell_w * OVERSAMPLE, top * OVERSAMPLE - cap_top), char.upper(), font=font, fill=255)
    ink = np.asarray(big, dtype=np.float64) / 255.0
    cols = np.nonzero(ink.max(axis=0) > 0)[0]
    ink = ink[:, cols[0]:cols[-1] + 1]
    width = min(cell_w - 1, max(1, int(round(ink.shape[1] / OVERSAMPLE))))
    small = box_down(ink, width, cell_h) >= 0.4
    mask = np.zeros((cell_h, cell_w), bool)
    left = (cell_w - width) // 2
    mask[:, left:left + width] = small
    return mask


def glyph_picture(mask, ramp, cap_top, cap_height):
    """Colour one glyph: the ramp over the capital's height, a lit upper-left edge, a darker lower-right."""
    h, w = mask.shape
    rows = np.clip(np.arange(h) - cap_top, 0, cap_height - 1)
    colours = gradient(cap_height, ramp)[rows]
    tile = np.repeat(colours[:, None, :], w, axis=1)
    light, dark = lit_edges(mask)
    tile[light] = np.minimum(255, tile[light] * 1.08 + 18)
    tile[dark] = tile[dark] * 0.72
    picture = np.zeros((h, w, 3))
    picture[mask] = tile[mask]
    return np.maximum(np.round(picture), 0).astype(np.uint8)


def font_atlas(layout, cap_height, top, ramp):
    atlas = canvas(ATLAS_SIZE, ATLAS_SIZE)
    for index, char in enumerate(layout.charset):
        if char == " ":
            continue  # the space is drawn as nothing: its cell stays black
        mask = glyph_mask(char, cap_height, layout.cell_w, layout.cell_h, top)
        tile = glyph_picture(mask, ramp, top, cap_height)
        x, y = layout.cell(index)
        paint(atlas, mask, np.maximum(tile, 1), x, y)
    return atlas


def small_font():
    return font_atlas(SMALL, cap_height=10, top=1, ramp=SMALL_RAMP)


def large_font():
    return font_atlas(LARGE, cap_height=13, top=2, ramp=LARGE_RAMP)
