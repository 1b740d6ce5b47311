#!/usr/bin/python3
# SPDX-License-Identifier: MIT
"""Writes the PNG fixtures of the picture tests into OUTDIR.

OUTDIR/loader/NAME.png   decoder inputs of every kind, each with NAME.rgb beside it: the
                         8-bit R, G, B the picture holds, top row first (what the texture's
                         colours must be)
OUTDIR/huge_black_8192x4096.png   100 MB once decoded, for running out of memory
OUTDIR/hostile/NAME.png  small files that claim more than they hold or than a surface takes,
                         and the largest sizes a surface does take
OUTDIR/bmp/NAME.bmp      BMPs of the depths the decoder reads, and one whose depth makes it
                         give a surface that contradicts itself
OUTDIR/root/             a working directory for the overlays and fonts: data/tame.png,
                         data/gabber.png, data/font_12x12.png and font_14x16.png, with
                         .rgb files for the first three
"""
import os
import struct
import sys
import zlib

from PIL import Image


def pattern(w, h):
    """Colours with exact black, near-black and bright pixels in every image."""
    rows = []
    for y in range(h):
        row = []
        for x in range(w):
            k = (x + y * w) % 6
            row.append([(0, 0, 0), (1, 0, 0), (0, 0, 1), (255, 255, 255),
                        (10 + 40 * x % 246, 20 + 30 * y % 236, 200), (0, 1, 0)][k])
        rows.append(row)
    return rows


def grey_pattern(w, h):
    return [[[0, 1, 255, 128, 37][(x + 2 * y) % 5] for x in range(w)] for y in range(h)]


def write_rgb(path, rows):
    with open(path, "wb") as f:
        for row in rows:
            for px in row:
                f.write(bytes(px))


def save_pil(img, path, **options):
    img.save(path, format="PNG", **options)


# A PNG writer of its own for what the imaging library does not write: 16-bit colour and
# Adam7 interlacing.
ADAM7 = [(0, 0, 8, 8), (4, 0, 8, 8), (0, 4, 4, 8), (2, 0, 4, 4), (0, 2, 2, 4), (1, 0, 2, 2), (0, 1, 1, 2)]


def chunk(kind, data):
    body = kind + data
    return struct.pack(">I", len(data)) + body + struct.pack(">I", zlib.crc32(body) & 0xFFFFFFFF)


def write_png(path, samples, color_type, bit_depth, interlaced=False):
    """samples: rows of pixels, each pixel a tuple of channel values of bit_depth bits."""
    h, w = len(samples), len(samples[0])
    fmt = ">H" if bit_depth == 16 else ">B"

    def scanline(pixels):
        return b"\x00" + b"".join(struct.pack(fmt, v) for px in pixels for v in px)

    raw = b""
    if interlaced:
        for x0, y0, dx, dy in ADAM7:
            for y in range(y0, h, dy):
                pixels = [samples[y][x] for x in range(x0, w, dx)]
                if pixels:
                    raw += scanline(pixels)
    else:
        raw = b"".join(scanline(row) for row in samples)
    header = struct.pack(">IIBBBBB", w, h, bit_depth, color_type, 0, 0, 1 if interlaced else 0)
    with open(path, "wb") as f:
        f.write(b"\x89PNG\r\n\x1a\n" + chunk(b"IHDR", header) + chunk(b"IDAT", zlib.compress(raw))
                + chunk(b"IEND", b""))


def write_black_png(path, w, h):
    """A large black RGB picture, compressed row by row: small on disk, large when decoded."""
    packer = zlib.compressobj(9)
    row = bytes(1 + 3 * w)
    idat = b"".join(packer.compress(row) for _ in range(h)) + packer.flush()
    header = struct.pack(">IIBBBBB", w, h, 8, 2, 0, 0, 0)
    with open(path, "wb") as f:
        f.write(b"\x89PNG\r\n\x1a\n" + chunk(b"IHDR", header) + chunk(b"IDAT", idat) + chunk(b"IEND", b""))


def write_png_chunks(path, w, h, chunks):
    header = struct.pack(">IIBBBBB", w, h, 8, 2, 0, 0, 0)
    with open(path, "wb") as f:
        f.write(b"\x89PNG\r\n\x1a\n" + chunk(b"IHDR", header) + b"".join(chunks) + chunk(b"IEND", b""))


def hostile_fixtures(out):
    one_row = chunk(b"IDAT", zlib.compress(bytes(1 + 3 * 4)))
    # A text chunk whose length says 2 GB, of which the file holds 40 bytes.
    text = b"tEXt" + b"Comment\0" + b"x" * 32
    claims = struct.pack(">I", 0x7FFFFFFF) + text + struct.pack(">I", zlib.crc32(text))
    write_png_chunks(os.path.join(out, "text_claims_2g.png"), 4, 1, [claims, one_row])
    # Judged by its header alone: one row of data follows it.
    write_png_chunks(os.path.join(out, "claims_16000x16000.png"), 16000, 16000, [one_row])
    for w, h in ((16383, 2), (16384, 2), (2, 65535), (2, 65536)):
        write_black_png(os.path.join(out, f"black_{w}x{h}.png"), w, h)


def write_bmp_header_only(path, w, h, bits):
    info = struct.pack("<IiiHHIIiiII", 40, w, h, 1, bits, 0, 0, 0, 0, 0, 0)
    pixels = bytes(64)
    head = struct.pack("<2sIHHI", b"BM", 14 + len(info) + len(pixels), 0, 0, 14 + len(info))
    with open(path, "wb") as f:
        f.write(head + info + pixels)


def bmp_fixtures(out):
    for mode, (w, h) in (("1", (10, 3)), ("P", (7, 4)), ("RGB", (5, 3)), ("RGBA", (3, 3))):
        Image.new(mode, (w, h)).save(os.path.join(out, f"{mode.lower()}_{w}x{h}.bmp"), format="BMP")
    # 257 bits a pixel: 1 bit, 33 bytes a pixel and no palette once the decoder has made it a surface.
    write_bmp_header_only(os.path.join(out, "claims_257_bits.bmp"), 4, 2, 257)


def loader_fixtures(out):
    def rgb_image(name, w, h, **options):
        rows = pattern(w, h)
        img = Image.new("RGB", (w, h))
        img.putdata([tuple(p) for row in rows for p in row])
        save_pil(img, os.path.join(out, name + ".png"), **options)
        write_rgb(os.path.join(out, name + ".rgb"), rows)

    rgb_image("rgb_5x3", 5, 3)          # rows padded to 16 bytes by the decoder
    rgb_image("rgb_16x16", 16, 16)
    rgb_image("rgb_1x1", 1, 1)          # black: the keyed alpha
    rgb_image("rgb_trns_6x4", 6, 4, transparency=(255, 255, 255))

    # Palette of 8, 4 and 2 bits, one with a transparent index (a colour key in the decoder).
    four_colours = lambda w, h: [[[(0, 0, 0), (1, 0, 0), (0, 0, 1), (255, 255, 255)][(x + y) % 4]
                                  for x in range(w)] for y in range(h)]
    for name, rows, bits, transparency in [("palette_7x4", pattern(7, 4), 8, None),
                                           ("palette4_6x5", pattern(6, 5), 4, None),
                                           ("palette2_5x3", four_colours(5, 3), 2, None),
                                           ("palette_trns_4x4", pattern(4, 4), 8, 3)]:
        w, h = len(rows[0]), len(rows)
        colours = sorted({tuple(p) for row in rows for p in row})
        img = Image.new("P", (w, h))
        palette = [v for c in colours for v in c]
        if bits == 8:
            palette += [7] * (768 - len(palette))  # a full palette keeps the image 8-bit
        img.putpalette(palette)
        img.putdata([colours.index(tuple(p)) for row in rows for p in row])
        options = {"bits": bits} if bits != 8 else {}
        if transparency is not None:
            options["transparency"] = transparency
        save_pil(img, os.path.join(out, name + ".png"), **options)
        write_rgb(os.path.join(out, name + ".rgb"), rows)

    greys = grey_pattern(9, 2)
    img = Image.new("L", (9, 2))
    img.putdata([v for row in greys for v in row])
    save_pil(img, os.path.join(out, "grey_9x2.png"))
    write_rgb(os.path.join(out, "grey_9x2.rgb"), [[(v, v, v) for v in row] for row in greys])

    bits = [[(x * 3 + y) % 2 for x in range(10)] for y in range(3)]
    img = Image.new("1", (10, 3))
    img.putdata([255 * v for row in bits for v in row])
    save_pil(img, os.path.join(out, "grey1_10x3.png"))
    write_rgb(os.path.join(out, "grey1_10x3.rgb"), [[(255 * v,) * 3 for v in row] for row in bits])

    # Alpha never reaches the texture: black with alpha 0 is keyed, colours with alpha 0 are not.
    greys = grey_pattern(5, 5)
    img = Image.new("LA", (5, 5))
    img.putdata([(v, (x * 60 + y * 7) % 256) for y, row in enumerate(greys) for x, v in enumerate(row)])
    save_pil(img, os.path.join(out, "grey_alpha_5x5.png"))
    write_rgb(os.path.join(out, "grey_alpha_5x5.rgb"), [[(v, v, v) for v in row] for row in greys])

    rows = pattern(3, 7)
    img = Image.new("RGBA", (3, 7))
    img.putdata([tuple(p) + ((x * 120 + y * 50) % 256,) for y, row in enumerate(rows) for x, p in enumerate(row)])
    save_pil(img, os.path.join(out, "rgba_3x7.png"))
    write_rgb(os.path.join(out, "rgba_3x7.rgb"), rows)

    # 16-bit samples v * 257, whose 8-bit value is v whether the decoder drops or rounds the low byte.
    greys = grey_pattern(4, 3)
    write_png(os.path.join(out, "grey16_4x3.png"), [[(v * 257,) for v in row] for row in greys], 0, 16)
    write_rgb(os.path.join(out, "grey16_4x3.rgb"), [[(v, v, v) for v in row] for row in greys])

    rows = pattern(5, 2)
    write_png(os.path.join(out, "rgb16_5x2.png"), [[tuple(v * 257 for v in p) for p in row] for row in rows], 2, 16)
    write_rgb(os.path.join(out, "rgb16_5x2.rgb"), rows)

    rows = pattern(3, 3)
    write_png(os.path.join(out, "rgba16_3x3.png"),
              [[tuple(v * 257 for v in p) + (0,) for p in row] for row in rows], 6, 16)
    write_rgb(os.path.join(out, "rgba16_3x3.rgb"), rows)

    # Big enough for every pass of the interlace to hold pixels.
    rows = pattern(13, 11)
    path = os.path.join(out, "interlaced_13x11.png")
    write_png(path, rows, 2, 8, interlaced=True)
    check = Image.open(path)
    assert check.info.get("interlace") == 1
    assert list(check.convert("RGB").getdata()) == [tuple(p) for row in rows for p in row], "interlace writer"
    write_rgb(os.path.join(out, "interlaced_13x11.rgb"), rows)


def save_rgb_image(path, w, h, colour_at, with_rgb_file=True):
    rows = [[colour_at(x, y) for x in range(w)] for y in range(h)]
    img = Image.new("RGB", (w, h))
    img.putdata([p for row in rows for p in row])
    img.save(path, format="PNG")
    if with_rgb_file:
        write_rgb(os.path.splitext(path)[0] + ".rgb", rows)


def logo(x, y):
    if 40 <= x < 80 and 30 <= y < 50:
        return (0, 0, 0)
    if 200 <= x < 204 and 100 <= y < 104:
        return (1, 1, 1)  # near black is drawn, not keyed out
    return (x % 256, y % 256, 60 + 40 * (x // 256) + 80 * (y // 256))


def sprite(x, y):
    if 130 <= x < 150 and 90 <= y < 120:  # a hole in the first pose
        return (0, 0, 0)
    if 190 <= x < 220 and 75 <= y < 100:  # and in the second
        return (0, 0, 0)
    if x == 111 or x == 175 or x == 176 or y == 71 or y == 143:
        return (255, 255, 0)  # the windows' edges, to show off-by-one sampling
    return (x % 256, y % 256, 90 + (x + 2 * y) % 100)


def small_font(x, y):
    col, row = x // 13, y // 13
    cx, cy = x % 13, y % 13
    if cx == 12 or cy == 12:
        return (0, 0, 0)  # the gap between cells
    if (col, row) == (0, 0):  # 'a': a coloured left half, a black right half
        return (200, 120, 240) if cx < 6 else (0, 0, 0)
    if (col, row) == (1, 0):  # 'b': every texel its own colour, to show orientation
        return (20 + 18 * cx, 30 + 17 * cy, 250 - 10 * cx)
    return (60 + 9 * col, 70 + 9 * row, 90)


def large_font(x, y):
    return (30 + x % 200, 40 + y % 200, 50)


def root_fixtures(root):
    os.makedirs(os.path.join(root, "data"), exist_ok=True)
    save_rgb_image(os.path.join(root, "data", "tame.png"), 512, 512, logo)
    save_rgb_image(os.path.join(root, "data", "gabber.png"), 512, 512, sprite)
    save_rgb_image(os.path.join(root, "data", "font_12x12.png"), 256, 256, small_font)
    save_rgb_image(os.path.join(root, "font_14x16.png"), 256, 256, large_font, with_rgb_file=False)


def check_8bit_fixtures(out):
    """The imaging library's own decoding of every 8-bit fixture agrees with its .rgb file."""
    for name in sorted(os.listdir(out)):
        if not name.endswith(".png") or "16_" in name:
            continue
        with open(os.path.join(out, name[:-4] + ".rgb"), "rb") as f:
            expected = f.read()
        assert Image.open(os.path.join(out, name)).convert("RGB").tobytes() == expected, name


def main():
    out = sys.argv[1]
    os.makedirs(os.path.join(out, "loader"), exist_ok=True)
    loader_fixtures(os.path.join(out, "loader"))
    check_8bit_fixtures(os.path.join(out, "loader"))
    root_fixtures(os.path.join(out, "root"))
    write_black_png(os.path.join(out, "huge_black_8192x4096.png"), 8192, 4096)
    os.makedirs(os.path.join(out, "hostile"), exist_ok=True)
    hostile_fixtures(os.path.join(out, "hostile"))
    os.makedirs(os.path.join(out, "bmp"), exist_ok=True)
    bmp_fixtures(os.path.join(out, "bmp"))


if __name__ == "__main__":
    main()
