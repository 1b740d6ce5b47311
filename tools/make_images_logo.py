# SPDX-License-Identifier: MIT
"""The logo: the group's name in extruded chrome letters over the top of the screen, a tagline, and a
heron on a red hill in the lower right. Everything else is pure black, where the backdrop shows.

Only the top-left 320 × 240 pixels reach the screen. The band where the text scrolls (rows 88 to
150) and the corner where the sprite dances (x below 80, y from 164) stay empty.
"""

import numpy as np
from PIL import Image, ImageDraw

from make_images_pixels import canvas, dilate, gradient, lit_edges, shifted, text_mask

LOGO_SIZE = 512
SCREEN_W, SCREEN_H = 320, 240
SCROLL_BAND = (88, 150)
SPRITE_CORNER = (80, 164)  # x below, y from

OUTLINE = (18, 12, 40)
CHROME = [(0.0, (150, 206, 255)), (0.42, (255, 255, 255)), (0.5, (36, 54, 150)), (0.56, (112, 70, 170)),
          (0.8, (236, 150, 110)), (1.0, (255, 214, 120))]
EXTRUSION = [(0.0, (104, 40, 150)), (1.0, (40, 14, 74))]


def sheared(mask, slant):
    """Italicise a mask: each row moves right by slant × its height above the baseline."""
    h, w = mask.shape
    extra = int(np.ceil(slant * h))
    out = np.zeros((h, w + extra), bool)
    for y in range(h):
        dx = int(round(slant * (h - 1 - y)))
        out[y, dx:dx + w] = mask[y]
    return out


def layered_title(text, cap_height, depth):
    """RGB tile and coverage mask of a chrome title with a `depth`-pixel extrusion and an outline."""
    face = sheared(text_mask(text, cap_height), 0.18)
    pad = depth + 2
    h, w = face.shape
    face_mask = np.zeros((h + 2 * pad, w + 2 * pad), bool)
    face_mask[pad:pad + h, pad:pad + w] = face
    body = face_mask.copy()
    for k in range(1, depth + 1):
        body |= shifted(face_mask, k, k)
    outline = dilate(body) & ~face_mask
    tile = np.zeros(face_mask.shape + (3,))
    ramp = gradient(h, CHROME)
    rows = np.clip(np.arange(face_mask.shape[0]) - pad, 0, h - 1)
    tile[:] = ramp[rows][:, None, :]
    light, dark = lit_edges(face_mask)
    tile[light] = np.minimum(255, tile[light] * 1.1 + 30)
    tile[dark] = tile[dark] * 0.75
    side = body & ~face_mask
    depth_ramp = gradient(face_mask.shape[0], EXTRUSION)
    tile[side] = np.repeat(depth_ramp[:, None, :], face_mask.shape[1], axis=1)[side]
    rim = outline & ~side
    tile[rim] = OUTLINE
    edge = dilate(body) & ~body
    tile[edge] = OUTLINE
    coverage = face_mask | body | edge
    return np.round(tile).astype(np.uint8), coverage


def place(picture, tile, coverage, x, y):
    h, w = coverage.shape
    region = picture[y:y + h, x:x + w]
    region[coverage] = tile[coverage]


def tagline(text, cap_height):
    mask = text_mask(text, cap_height)
    h, w = mask.shape
    tile = np.zeros((h + 2, w + 2, 3), np.uint8)
    inner = np.zeros((h + 2, w + 2), bool)
    inner[1:-1, 1:-1] = mask
    ramp = gradient(h + 2, [(0.0, (255, 238, 200)), (1.0, (255, 96, 72))])
    tile[:] = np.round(ramp)[:, None, :].astype(np.uint8)
    edge = dilate(inner) & ~inner
    tile[edge] = OUTLINE
    return tile, inner | edge


def bayer4():
    return np.array([[0, 8, 2, 10], [12, 4, 14, 6], [3, 11, 1, 9], [15, 7, 13, 5]]) / 16.0 + 1 / 32


def hill(picture):
    """A red hill rising to the right of the sprite, banded and dithered like an old palette."""
    xs = np.arange(SCREEN_W)
    crest = 240 - 30 * np.exp(-((xs - 248) / 62.0) ** 2) - 10 * np.exp(-((xs - 150) / 40.0) ** 2)
    bands = [(150, 24, 34), (196, 40, 40), (228, 78, 54), (250, 130, 80)]
    threshold = bayer4()
    for x in xs:
        top = int(round(crest[x]))
        if top >= SCREEN_H - 1 or x < SPRITE_CORNER[0] + 8:
            continue
        for y in range(top, SCREEN_H):
            depth = (y - top) / max(1.0, SCREEN_H - crest[x])
            level = (1.0 - depth) * (len(bands) - 1) * 0.9
            index = int(level) + (1 if level % 1 > threshold[y % 4, x % 4] else 0)
            picture[y, x] = bands[min(index, len(bands) - 1)]
        picture[top, x] = (255, 190, 120)
        if top > 0:
            picture[top - 1, x] = OUTLINE
    return crest


HERON = {"body": ((124, 146, 190), (196, 212, 240), (78, 92, 138)),
         "wing": ((84, 100, 150), (140, 160, 210), (50, 58, 100)),
         "neck": ((226, 232, 244), (255, 255, 255), (170, 178, 200))}


def heron(picture, foot_x, foot_y, scale=1.3):
    """A grey heron standing on one leg, facing left, its feet at (foot_x, foot_y)."""
    w, h = int(40 * scale), int(44 * scale)
    layers = []

    def at(*points):
        return [(round(x * scale), round(y * scale)) for x, y in points]

    def shape(name, draw):
        img = Image.new("1", (w, h), 0)
        draw(ImageDraw.Draw(img))
        layers.append((name, np.asarray(img, dtype=bool)))

    fx, fy = round(20 * scale), h - 1  # foot in tile coordinates
    shape("body", lambda d: d.ellipse(sum(at((13, 17), (33, 29)), ()), fill=1))
    shape("body", lambda d: d.polygon(at((30, 21), (39, 27), (37, 29), (29, 27)), fill=1))  # tail
    shape("neck", lambda d: d.line(at((16, 21), (12, 15), (14, 9), (12, 5)), fill=1, width=round(3 * scale),
                                   joint="curve"))
    shape("neck", lambda d: d.ellipse(sum(at((8, 2), (15, 8)), ()), fill=1))
    shape("wing", lambda d: d.polygon(at((17, 19), (31, 20), (35, 26), (22, 27)), fill=1))
    tile = np.zeros((h, w, 3), np.uint8)
    ids = np.full((h, w), -1)
    for i, (_, mask) in enumerate(layers):
        ids[mask] = i
    for i, (name, _) in enumerate(layers):
        base, light, dark = HERON[name]
        own = ids == i
        tile[own] = base
        lit, shade = lit_edges(own)
        tile[lit] = light
        tile[shade] = dark
    figure = ids >= 0
    edge = dilate(figure) & ~figure
    tile[edge] = OUTLINE
    coverage = figure | edge
    # Legs and beak are a pixel or two wide and go on after the outline, which would swallow them.
    body_bottom = round(28 * scale)
    leg = [(fx, y) for y in range(body_bottom, fy + 1)] + [(fx - 2, fy), (fx - 1, fy), (fx + 1, fy), (fx + 2, fy)]
    knee = [(fx + 1 + k, body_bottom + 1 + k) for k in range(4)] + [(fx + 4 - k, body_bottom + 5 + k // 2)
                                                                     for k in range(4)]
    bill_y = round(5 * scale)
    beak = [(x, bill_y + (round(8 * scale) - x) // 4) for x in range(1, round(8 * scale))]
    for x, y in leg + knee:
        tile[y, x] = (230, 170, 80)
        coverage[y, x] = True
    for x, y in beak:
        tile[y, x] = (250, 200, 60)
        tile[y + 1, x] = (200, 140, 40)
        coverage[y, x] = coverage[y + 1, x] = True
    eye_x, eye_y = round(11 * scale), round(4 * scale)
    tile[eye_y, eye_x] = (20, 16, 20)
    crest = [(eye_x + 1 + k, eye_y - 1 - k // 2) for k in range(5)]
    for x, y in crest:
        tile[y, x] = (40, 40, 60)
        coverage[y, x] = True
    place(picture, tile, coverage, foot_x - fx, foot_y - fy)


def logo():
    picture = canvas(LOGO_SIZE, LOGO_SIZE)
    title, cover = layered_title("TAME HERON", 28, 4)
    place(picture, title, cover, (SCREEN_W - cover.shape[1]) // 2, 8)
    line, line_cover = tagline("over the red hill", 8)
    place(picture, line, line_cover, (SCREEN_W - line_cover.shape[1]) // 2 + 40, 64)
    crest = hill(picture)
    foot_x = 262
    heron(picture, foot_x, int(round(crest[foot_x])) - 1)
    return picture
