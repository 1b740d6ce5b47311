# SPDX-License-Identifier: MIT
"""The demo's pictures as committed: read back from the PNG files."""

import os
import struct
import subprocess
import zlib

import numpy as np
import pytest
from PIL import Image

from redhill_support.paths import SOURCE_DIR
from redhill_support.processes import PYTHON
FILES = {"data/tame.png": 512, "data/gabber.png": 512, "data/font_12x12.png": 256, "font_14x16.png": 256}

# (file, character set, glyphs a row, cell width, cell height, step x, step y, origin x, origin y)
FONTS = [
    ("data/font_12x12.png", "abcdefghijklmnopqrstuvwxyz0123456789?!.# ", 19, 12, 12, 13, 13, 0, 0),
    ("font_14x16.png", "abcdefghijklmnopqrstuvwxyz-+23456789?!.# ", 12, 14, 17, 16, 18, 23, 11),
]
REST_COLUMNS, BEAT_COLUMNS = (111, 175), (176, 240)  # texel windows [first, past last)
POSE_ROWS = (71, 142)  # the window's last row, 142, is below the screen's edge
SCROLL_BAND_ROWS = (88, 151)
SPRITE_CORNER = (7, 75, 169, 240)  # x from, x to, y from, y to in logo pixels


def pixels(relative):
    with Image.open(os.path.join(SOURCE_DIR, relative)) as img:
        return np.asarray(img.convert("RGB"))


def shows(picture):
    return picture.max(axis=2) > 0


def png_header(relative):
    with open(os.path.join(SOURCE_DIR, relative), "rb") as f:
        data = f.read()
    assert data[:8] == b"\x89PNG\r\n\x1a\n"
    length, kind = struct.unpack(">I4s", data[8:16])
    assert kind == b"IHDR" and length == 13
    width, height, depth, colour, _, _, interlace = struct.unpack(">IIBBBBB", data[16:29])
    assert zlib.crc32(data[12:29]) == struct.unpack(">I", data[29:33])[0]
    return width, height, depth, colour, interlace, data


@pytest.mark.parametrize("relative, size", FILES.items())
def test_files_are_square_8_bit_rgb_without_alpha(relative, size):
    width, height, depth, colour, interlace, data = png_header(relative)
    assert (width, height, depth, colour, interlace) == (size, size, 8, 2, 0)
    assert b"tRNS" not in data, "no transparency chunk either"
    with Image.open(os.path.join(SOURCE_DIR, relative)) as img:
        assert img.mode == "RGB" and img.size == (size, size)


def cell_boxes(charset, per_row, cell_w, cell_h, step_x, step_y, origin_x, origin_y):
    for i, char in enumerate(charset):
        row, col = divmod(i, per_row)
        x, y = origin_x + step_x * col, origin_y + step_y * row
        yield char, (x, y, x + cell_w, y + cell_h)


@pytest.mark.parametrize("font", FONTS, ids=[f[0] for f in FONTS])
def test_every_glyph_is_drawn_inside_its_cell_on_black(font):
    relative, charset, *layout = font
    atlas = pixels(relative)
    ink = shows(atlas)
    covered = np.zeros_like(ink)
    glyphs = {}
    for char, (x0, y0, x1, y1) in cell_boxes(charset, *layout):
        cell = ink[y0:y1, x0:x1]
        covered[y0:y1, x0:x1] = True
        if char == " ":
            assert not cell.any(), "the space is empty"
            continue
        assert cell.any(), f"glyph {char!r} is empty"
        assert cell.mean() < 0.7, f"glyph {char!r} is a filled box, not a letter"
        glyphs[char] = atlas[y0:y1, x0:x1].tobytes()
    assert not ink[~covered].any(), "everything between and around the cells is black"
    assert not ink[0, 0], "characters outside the set take the top-left texel: it must be see-through"
    assert len(set(glyphs.values())) == len(glyphs), "no two glyphs alike"


@pytest.mark.parametrize("font", FONTS, ids=[f[0] for f in FONTS])
def test_glyphs_are_bright_enough_to_read(font):
    # The text pass squares each texel after halving green: dim texels would vanish on screen.
    relative, charset, *layout = font
    atlas = pixels(relative).astype(float)
    for char, (x0, y0, x1, y1) in cell_boxes(charset, *layout):
        if char != " ":
            cell = atlas[y0:y1, x0:x1]
            assert cell.max(axis=2).max() >= 200, char


def test_poses_stay_inside_their_texel_windows():
    sheet = pixels("data/gabber.png")
    ink = shows(sheet)
    windows = np.zeros_like(ink)
    for first, last in (REST_COLUMNS, BEAT_COLUMNS):
        windows[POSE_ROWS[0]:POSE_ROWS[1], first:last] = True
    assert not ink[~windows].any(), "nothing outside the visible part of the two windows"
    rest = sheet[POSE_ROWS[0]:POSE_ROWS[1], REST_COLUMNS[0]:REST_COLUMNS[1]]
    beat = sheet[POSE_ROWS[0]:POSE_ROWS[1], BEAT_COLUMNS[0]:BEAT_COLUMNS[1]]
    for pose in (rest, beat):
        assert 0.25 < shows(pose).mean() < 0.8
    changed = (rest != beat).any(axis=2)
    assert changed.mean() > 0.2, "the beat pose is a different picture, not a nudge"


def enclosed_black(mask_shows):
    """Black pixels that the outside cannot reach through black: holes the backdrop would show through."""
    h, w = mask_shows.shape
    reached = np.zeros((h + 2, w + 2), bool)
    free = np.ones((h + 2, w + 2), bool)
    free[1:-1, 1:-1] = ~mask_shows
    reached[0, :] = reached[-1, :] = reached[:, 0] = reached[:, -1] = True
    while True:
        grown = reached.copy()
        grown[1:, :] |= reached[:-1, :]
        grown[:-1, :] |= reached[1:, :]
        grown[:, 1:] |= reached[:, :-1]
        grown[:, :-1] |= reached[:, 1:]
        grown &= free
        if (grown == reached).all():
            break
        reached = grown
    return free[1:-1, 1:-1] & ~reached[1:-1, 1:-1]


@pytest.mark.parametrize("columns", [REST_COLUMNS, BEAT_COLUMNS], ids=["rest", "beat"])
def test_sprite_has_no_see_through_holes(columns):
    pose = pixels("data/gabber.png")[POSE_ROWS[0]:POSE_ROWS[1], columns[0]:columns[1]]
    holes = enclosed_black(shows(pose))
    assert not holes.any(), np.argwhere(holes)[:5]


def test_logo_leaves_the_scroll_band_and_the_sprite_corner_clear():
    logo = pixels("data/tame.png")
    ink = shows(logo)
    assert not ink[SCROLL_BAND_ROWS[0]:SCROLL_BAND_ROWS[1], :320].any()
    x0, x1, y0, y1 = SPRITE_CORNER
    assert not ink[y0:y1, x0:x1].any()
    screen = ink[:240, :320]
    assert 0.08 < screen.mean() < 0.5, "a logo, with the backdrop still showing round it"
    assert screen[:88].mean() > 0.15, "the title sits above the text"


def test_logo_outside_the_screen_is_black():
    ink = shows(pixels("data/tame.png"))
    assert not ink[240:, :].any() and not ink[:, 320:].any()


def test_generator_reproduces_the_committed_files(tmp_path):
    subprocess.run([PYTHON, os.path.join(SOURCE_DIR, "tools", "make_images.py"), str(tmp_path)],
                   check=True, timeout=300)
    for relative in FILES:
        with open(os.path.join(SOURCE_DIR, relative), "rb") as committed:
            assert (tmp_path / relative).read_bytes() == committed.read(), relative


def test_preview_lays_logo_and_sprite_where_the_demo_does(tmp_path):
    out = tmp_path / "frame.png"
    subprocess.run([PYTHON, os.path.join(SOURCE_DIR, "tools", "make_preview.py"), str(out), "--time", "0"],
                   check=True, timeout=300)
    frame = np.asarray(Image.open(out).convert("RGB"))
    assert frame.shape == (480, 640, 3)
    logo = pixels("data/tame.png")[:240, :320]
    title = np.argwhere(shows(logo[:80]))
    y, x = title[len(title) // 2]
    assert (frame[2 * y:2 * y + 2, 2 * x:2 * x + 2] == logo[y, x]).all()
    pose = pixels("data/gabber.png")[71:142, 111:175]
    y, x = np.argwhere(shows(pose))[0]
    assert (frame[338 + 2 * y, 14 + 2 * x] == pose[y, x]).all()
