# SPDX-License-Identifier: MIT
"""The tintfix example, run as a script on a PNG of its own and on one made here."""

import os
import subprocess
from pathlib import Path

import pytest
from PIL import Image

from redhill_support.processes import PYTHON

EXAMPLES = Path(__file__).resolve().parent.parent


def run_example(*args, cwd):
    result = subprocess.run([PYTHON, str(EXAMPLES / "tintfix_png.py"), *map(str, args)], capture_output=True,
                            text=True, cwd=cwd, env=dict(os.environ), timeout=120)
    assert result.returncode == 0, result.stdout + result.stderr
    return result.stdout


# (premultiplied, straight): colour * 255 / alpha, truncated; alpha 0 and 255 leave it as it is.
PIXELS = [((50, 100, 0, 100), (127, 255, 0, 100)), ((10, 20, 30, 255), (10, 20, 30, 255)),
          ((0, 0, 0, 0), (0, 0, 0, 0)), ((1, 2, 3, 4), (63, 127, 191, 4))]


def test_given_png_comes_out_straight(tmp_path):
    source = Image.new("RGBA", (len(PIXELS), 1))
    source.putdata([before for before, _ in PIXELS])
    source.save(tmp_path / "in.png")
    output = run_example(tmp_path / "in.png", "-o", tmp_path / "out.png", cwd=tmp_path)
    assert "4 x 1" in output
    with Image.open(tmp_path / "out.png") as result:
        assert (result.mode, result.size) == ("RGBA", (len(PIXELS), 1))
        assert list(result.getdata()) == [after for _, after in PIXELS]


@pytest.mark.parametrize("output", ["straight.png", "made/out.png"])
def test_own_png_is_made_and_converted(tmp_path, output):
    (tmp_path / "made").mkdir()
    arguments = [] if output == "straight.png" else ["-o", output]
    run_example(*arguments, cwd=tmp_path)
    made = tmp_path / output
    premultiplied = made.with_name(made.stem + "-premultiplied.png")
    with Image.open(premultiplied) as before, Image.open(made) as after:
        assert before.size == after.size == (512, 512)
        assert before.mode == after.mode == "RGBA"
        assert before.tobytes() != after.tobytes()
        # Alpha untouched, colour never darker than premultiplied.
        assert before.getchannel("A").tobytes() == after.getchannel("A").tobytes()
        assert all(a >= b for a, b in zip(after.convert("RGB").tobytes(), before.convert("RGB").tobytes()))
