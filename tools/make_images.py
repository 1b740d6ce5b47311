#!/usr/bin/python3
# SPDX-License-Identifier: MIT
"""Writes the demo's pictures: data/tame.png (logo), data/gabber.png (sprite sheet),
data/font_12x12.png (small font) and font_14x16.png (large font, at the top of the tree).

    /usr/bin/python3 tools/make_images.py [ROOT]

ROOT defaults to the repository; the files land at the same paths under it.
"""

import os
import sys

from make_images_fonts import large_font, small_font
from make_images_logo import logo
from make_images_pixels import save_png
from make_images_sprite import sprite_sheet

HERE = os.path.dirname(os.path.abspath(__file__))

OUTPUTS = {
    "data/tame.png": logo,
    "data/gabber.png": sprite_sheet,
    "data/font_12x12.png": small_font,
    "font_14x16.png": large_font,
}


def main(argv):
    root = argv[1] if len(argv) > 1 else os.path.join(HERE, "..")
    for relative, make in OUTPUTS.items():
        path = os.path.join(root, relative)
        os.makedirs(os.path.dirname(path), exist_ok=True)
        save_png(make(), path)
    return 0


if __name__ == "__main__":
    sys.exit(main(sys.argv))
