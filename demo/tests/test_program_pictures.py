# SPDX-License-Identifier: MIT
"""The pictures in the running demo: the logo and the sprite as the window shows them, and
the end of the run when an image is missing."""

import os
import shutil
import time

import numpy as np
import pytest

from demo_program import BUILD_DIR, HEIGHT, POSE_COLUMNS, SOURCE_DIR, WIDTH, image_rgb, sprite_model

# The scroller's line stays below this row and the sprite's quads start lower still.
LOGO_ROWS = 150


def grab_window(run):
    return np.asarray(run.window_image()).astype(np.int16)


def logo_model():
    """Per window pixel the logo's colour, and whether it is drawn there (not keyed out)."""
    texels = image_rgb("tame.png")[: HEIGHT // 2, : WIDTH // 2]
    colours = texels.repeat(2, axis=0).repeat(2, axis=1)
    return colours, colours.any(axis=2)


def data_without(tmp_path, missing, with_root_pictures=True):
    """A working directory like the repository root whose data/ lacks one image (or none)."""
    work = tmp_path / "work"
    (work / "data").mkdir(parents=True)
    for item in (SOURCE_DIR / "data").iterdir():
        if item.name != missing:
            os.symlink(item, work / "data" / item.name)
    for extra in SOURCE_DIR.glob("*.png") if with_root_pictures else []:
        os.symlink(extra, work / extra.name)
    return work


# Without the large font's atlas: only message 0 uses that font, and the demo shows message 3.
def test_logo_and_sprite_as_the_window_shows_them(run_demo, tmp_path):
    run = run_demo(cwd=data_without(tmp_path, None, with_root_pictures=False))
    run.wait_for_line("pattern = 1")
    time.sleep(2.0)  # well before the fade at 18.5 s
    picture = grab_window(run)
    run.key("Escape")
    status, _, errors, _ = run.finish(timeout=20)
    assert status == 0, errors

    colours, drawn = logo_model()
    top = slice(0, LOGO_ROWS)
    differing = np.abs(picture[top] - colours[top]).max(axis=2)[drawn[top]] > 1
    assert drawn[top].sum() > 10000, "the logo should cover much of the top rows"
    assert differing.sum() == 0, f"{differing.sum()} logo pixels differ from data/tame.png"

    # The pose depends on the row the pass read: one of the two must match.
    mismatches = {}
    for name, column in POSE_COLUMNS.items():
        model, known = sprite_model(column)
        mismatches[name] = int((np.abs(picture - model).max(axis=2)[known] > 1).sum())
    assert min(mismatches.values()) == 0, f"sprite pixels differing from each pose: {mismatches}"


# Built in this order: the logo, the sprite, then the scroller's font.
@pytest.mark.parametrize("missing", ["tame.png", "gabber.png", "font_12x12.png"])
def test_missing_image_ends_the_run_with_the_loaders_line(run_demo, tmp_path, missing):
    run = run_demo(cwd=data_without(tmp_path, missing))
    status, output, errors, _ = run.finish(timeout=30)
    assert status == 1
    line = f"error loading texture 'data/{missing}': No such file or directory\n"
    # SDL's disk audio driver announces itself on standard error before.
    assert errors.endswith(line) and errors.count("error loading texture") == 1, errors
    assert output == "Initializing music...\n", "the music starts before the pictures load"


def copy_too_wide(path):
    shutil.copy(BUILD_DIR / "demo" / "picture_fixtures" / "hostile" / "black_16384x2.png", path)


def copy_contradicting_bmp(path):
    shutil.copy(BUILD_DIR / "demo" / "picture_fixtures" / "bmp" / "claims_257_bits.bmp", path)


# There, but nothing the loader takes: the same end, without waiting on a FIFO for a writer,
# without the decoder's "Out of memory" for a picture no surface holds, and without a crash in
# converting what the decoder made of a damaged file.
UNLOADABLE = {
    "FIFO": (os.mkfifo, "Not a regular file"),
    "wider than a surface": (copy_too_wide, "Image too wide: 16384 pixels, a surface holds at most 16383"),
    "surface contradicting itself": (copy_contradicting_bmp, "Damaged image: its pixel format contradicts itself"),
}


@pytest.mark.parametrize("case", UNLOADABLE.values(), ids=UNLOADABLE.keys())
def test_unloadable_image_ends_the_run_with_the_loaders_line(run_demo, tmp_path, case):
    make, reason = case
    work = data_without(tmp_path, "tame.png")
    make(work / "data" / "tame.png")
    run = run_demo(cwd=work)
    status, output, errors, _ = run.finish(timeout=30)
    assert status == 1
    assert errors.endswith(f"error loading texture 'data/tame.png': {reason}\n"), errors
    assert output == "Initializing music...\n"
