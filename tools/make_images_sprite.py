# SPDX-License-Identifier: MIT
"""The beat sprite: a shaven-headed raver in a tracksuit, at rest and stomping on the beat.

Each pose is built from body parts drawn back to front into a map of part numbers, then coloured:
a flat base per part, a lit upper-left edge, a shaded lower-right edge, a dark line where a part in
front meets one behind, and a dark outline round the whole figure.
"""

import numpy as np
from PIL import Image, ImageDraw

from make_images_pixels import canvas, dilate, enclosed, shifted

SHEET_SIZE = 512
POSE_W, POSE_H = 64, 72
REST_ORIGIN = (111, 71)  # texel windows the demo cuts the two poses from
BEAT_ORIGIN = (176, 71)
FLOOR = 69  # the lowest texel row of each window falls off screen, so feet stop above it

OUTLINE = (14, 10, 30)
PALETTE = {
    # part: (base, light, dark)
    "skin": ((232, 178, 138), (255, 212, 176), (184, 122, 96)),
    "jacket": ((26, 164, 134), (96, 224, 186), (14, 104, 96)),
    "sleeve": ((22, 150, 124), (88, 214, 178), (12, 96, 90)),
    "pants": ((92, 46, 156), (150, 96, 214), (56, 26, 104)),
    "shoe": ((236, 236, 244), (255, 255, 255), (166, 170, 196)),
}


class Figure:
    """Parts in drawing order on a pose-sized grid."""

    def __init__(self):
        self.parts = []  # (name, mask)

    def add(self, name, draw):
        img = Image.new("1", (POSE_W, POSE_H), 0)
        draw(ImageDraw.Draw(img))
        self.parts.append((name, np.asarray(img, dtype=bool)))

    def ellipse(self, name, box):
        self.add(name, lambda d: d.ellipse(box, fill=1))

    def polygon(self, name, points):
        self.add(name, lambda d: d.polygon(points, fill=1))

    def limb(self, name, points, width):
        def draw(d):
            d.line(points, fill=1, width=width, joint="curve")
            r = (width - 1) / 2
            for x, y in (points[0], points[-1]):
                d.ellipse((x - r, y - r, x + r, y + r), fill=1)
        self.add(name, draw)

    def render(self):
        ids = np.full((POSE_H, POSE_W), -1)
        for index, (_, mask) in enumerate(self.parts):
            ids[mask] = index
        picture = np.zeros((POSE_H, POSE_W, 3), dtype=np.uint8)
        for index, (name, _) in enumerate(self.parts):
            base, light, dark = PALETTE[name]
            own = ids == index
            picture[own] = base
            picture[own & ~shifted(ids == index, 1, 1)] = light  # nothing of itself up and left
            picture[own & ~shifted(ids == index, -1, -1)] = dark
            behind = own & np.zeros_like(own)
            for dx, dy in ((1, 0), (-1, 0), (0, 1), (0, -1)):
                behind |= own & shifted(ids > index, dx, dy)
            picture[behind] = OUTLINE
        figure = ids >= 0
        picture[dilate(figure) & ~figure] = OUTLINE
        # A black gap walled in by the figure would let the backdrop show through its body.
        picture[enclosed(picture.max(axis=2) > 0)] = OUTLINE
        return picture


def put(picture, points, colour):
    for x, y in points:
        picture[y, x] = colour


def hline(x0, x1, y):
    return [(x, y) for x in range(x0, x1 + 1)]


def vline(x, y0, y1):
    return [(x, y) for y in range(y0, y1 + 1)]


def head_details(picture, cx, top, shouting):
    glass, glint = (24, 26, 48), (150, 226, 255)
    put(picture, hline(cx - 6, cx + 6, top + 7) + hline(cx - 6, cx - 1, top + 8) + hline(cx + 1, cx + 6, top + 8)
        + hline(cx - 5, cx - 2, top + 9) + hline(cx + 2, cx + 5, top + 9), glass)
    put(picture, [(cx - 5, top + 7), (cx + 2, top + 7)], glint)
    put(picture, [(cx - 3, top + 2), (cx - 2, top + 2), (cx - 4, top + 3)], (255, 236, 210))  # shine on the scalp
    if shouting:
        put(picture, hline(cx - 2, cx + 2, top + 12) + hline(cx - 2, cx + 2, top + 13) + hline(cx - 1, cx + 1, top + 14),
            (110, 20, 36))
        put(picture, hline(cx - 1, cx + 1, top + 12), (250, 250, 250))
    else:
        put(picture, hline(cx - 2, cx + 2, top + 13), (150, 84, 70))


def jacket_details(picture, cx, top, bottom):
    put(picture, vline(cx, top + 3, bottom - 1), (12, 80, 74))  # zip
    put(picture, [(cx, top + 3)], (230, 230, 240))
    for dx in (-1, 1):
        put(picture, [(cx + dx * 3, top + 1), (cx + dx * 2, top + 2), (cx + dx * 1, top + 3)], (240, 240, 248))
    stripe = (244, 244, 250)
    accent = (232, 52, 84)
    put(picture, hline(cx - 10, cx - 3, top + 8) + hline(cx + 3, cx + 10, top + 8), stripe)
    put(picture, hline(cx - 10, cx - 3, top + 9) + hline(cx + 3, cx + 10, top + 9), accent)


def leg_stripe(picture, points, colour=(240, 240, 248)):
    put(picture, points, colour)


def shoe_details(picture, x0, x1, y):
    put(picture, hline(x0 + 2, x1 - 2, y + 3), (226, 40, 70))  # sole's air bubble
    put(picture, [(x0 + 3, y + 1), (x0 + 4, y + 1), (x0 + 5, y + 2)], (70, 120, 230))


def rest_pose():
    f = Figure()
    cx = 32
    # arms behind the body
    f.limb("sleeve", [(22, 22), (15, 31), (17, 40)], 6)
    f.limb("sleeve", [(42, 22), (49, 31), (47, 40)], 6)
    f.ellipse("skin", (14, 39, 20, 45))
    f.ellipse("skin", (44, 39, 50, 45))
    # legs, hips, shoes
    f.limb("pants", [(27, 44), (26, 54), (25, 62)], 8)
    f.limb("pants", [(37, 44), (38, 54), (39, 62)], 8)
    f.polygon("pants", [(23, 40), (41, 40), (42, 47), (22, 47)])
    f.polygon("shoe", [(18, 62), (30, 62), (31, 68), (17, 68)])
    f.polygon("shoe", [(34, 62), (46, 62), (47, 68), (33, 68)])
    # torso, neck, head
    f.polygon("jacket", [(20, 20), (44, 20), (42, 41), (22, 41)])
    f.polygon("skin", [(29, 16), (35, 16), (35, 20), (29, 20)])
    f.ellipse("skin", (24, 1, 40, 18))
    picture = f.render()
    head_details(picture, cx, 1, shouting=False)
    jacket_details(picture, cx, 20, 40)
    leg_stripe(picture, vline(23, 48, 60))
    leg_stripe(picture, vline(41, 48, 60))
    shoe_details(picture, 17, 31, 63)
    shoe_details(picture, 33, 47, 63)
    return picture


def beat_pose():
    f = Figure()
    cx = 31
    lift = -3  # the body jumps; the stomping foot stays on the floor
    # the fist-pumping arm goes up behind the head, the other punches across
    f.limb("sleeve", [(41, 20 + lift), (50, 12 + lift), (52, 5)], 6)
    f.ellipse("skin", (48, 1, 56, 8))
    f.limb("sleeve", [(21, 21 + lift), (13, 27 + lift), (9, 20 + lift)], 6)
    f.ellipse("skin", (5, 14 + lift, 12, 21 + lift))
    # the stomping leg straight down, the other knee high
    f.limb("pants", [(27, 44 + lift), (26, 54), (25, 62)], 8)
    f.limb("pants", [(36, 43 + lift), (46, 44 + lift), (47, 52 + lift)], 8)
    f.polygon("pants", [(22, 39 + lift), (40, 39 + lift), (42, 46 + lift), (21, 46 + lift)])
    f.polygon("shoe", [(18, 62), (30, 62), (31, 68), (17, 68)])
    f.polygon("shoe", [(43, 52 + lift), (55, 52 + lift), (56, 58 + lift), (42, 58 + lift)])
    f.polygon("jacket", [(19, 19 + lift), (43, 19 + lift), (41, 40 + lift), (21, 40 + lift)])
    f.polygon("skin", [(28, 15 + lift), (34, 15 + lift), (34, 19 + lift), (28, 19 + lift)])
    f.ellipse("skin", (23, 2 + lift + 1, 39, 19 + lift))
    picture = f.render()
    head_details(picture, cx, 3 + lift, shouting=True)
    jacket_details(picture, cx, 19 + lift, 39 + lift)
    leg_stripe(picture, vline(22, 46, 60))
    leg_stripe(picture, hline(38, 48, 40 + lift))
    shoe_details(picture, 17, 31, 63)
    shoe_details(picture, 42, 56, 53 + lift)
    impact(picture)
    return picture


def impact(picture):
    """Dust from the stomp and speed lines round the raised fist: the hit reads at a glance."""
    dust, spark = (250, 236, 170), (255, 255, 255)
    put(picture, [(13, 66), (12, 65), (11, 66), (35, 66), (36, 65), (37, 66), (14, 69), (34, 69),
                  (9, 68), (39, 68), (10, 62), (38, 62)], dust)
    put(picture, hline(58, 61, 2) + hline(58, 61, 8) + [(57, 5), (58, 5), (59, 5), (60, 5), (61, 5)], spark)
    put(picture, [(45, 1), (44, 2), (46, 0)], spark)
    put(picture, [(2, 12), (3, 13), (4, 14), (1, 20), (2, 20), (3, 20)], spark)


def sprite_sheet():
    sheet = canvas(SHEET_SIZE, SHEET_SIZE)
    for pose, (x, y) in ((rest_pose(), REST_ORIGIN), (beat_pose(), BEAT_ORIGIN)):
        sheet[y:y + POSE_H, x:x + POSE_W] = pose
    return sheet
