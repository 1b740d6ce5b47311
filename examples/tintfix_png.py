#!/usr/bin/python3
# SPDX-License-Identifier: MIT
"""Turns a PNG of premultiplied RGBA (colour already multiplied by alpha, as GL blending leaves it)
into straight alpha with tintfix, through Pillow.

    PYTHONPATH=build/python /usr/bin/python3 examples/tintfix_png.py [premultiplied.png] [-o straight.png]

Without a file it makes one of its own: the demo's logo faded out from left to right, premultiplied,
saved beside the output as <output>-premultiplied.png.
"""

import argparse
from pathlib import Path

from PIL import Image

import tintfix

LOGO = Path(__file__).resolve().parent.parent / "data" / "tame.png"


def premultiplied_logo(path):
    """The logo with alpha falling from 255 at the left edge to 0 at the right, premultiplied."""
    logo = Image.open(LOGO).convert("RGBA")
    width, height = logo.size
    alpha = Image.linear_gradient("L").rotate(-90).resize((width, height))
    logo.putalpha(alpha)
    # Pillow's RGBa mode is premultiplied RGBA: converting to it multiplies colour by alpha.
    Image.frombytes("RGBA", logo.size, logo.convert("RGBa").tobytes()).save(path)
    return path


def main():
    parser = argparse.ArgumentParser(description=__doc__.splitlines()[0])
    parser.add_argument("image", nargs="?", type=Path, help="a PNG of premultiplied RGBA (default: one of its own)")
    parser.add_argument("-o", "--output", type=Path, default=Path("straight.png"), help="default: %(default)s")
    args = parser.parse_args()

    source = args.image or premultiplied_logo(args.output.with_name(args.output.stem + "-premultiplied.png"))
    with Image.open(source) as image:
        rgba = image.convert("RGBA")
    pixels = bytearray(rgba.tobytes())
    tintfix.convert(pixels, rgba.width, rgba.height)  # in place, 4 bytes a pixel
    Image.frombytes("RGBA", rgba.size, bytes(pixels)).save(args.output)
    changed = sum(a != b for a, b in zip(rgba.tobytes(), pixels))
    print(f"{source} -> {args.output}: {rgba.width} x {rgba.height}, {changed} bytes changed")


if __name__ == "__main__":
    main()
