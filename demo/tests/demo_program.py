# SPDX-License-Identifier: MIT
"""What the whole-program tests share: the built programs' paths and what the demo's data
should look like on screen and in its sound."""

import os
import subprocess
import tempfile

import numpy as np
from PIL import Image

from redhill_support.demo_process import AUDIO_CHANNELS, AUDIO_RATE
from redhill_support.paths import BUILD_DIR, SOURCE_DIR

DEMO = BUILD_DIR / "demo" / "demo"
OLD_LIBRARY_DEMO = BUILD_DIR / "demo" / "demo_old_sound_library"
SEND_CLOSE_REQUEST = BUILD_DIR / "demo" / "send_close_request"

WIDTH, HEIGHT = 640, 480
# Where the sprite's two poses sit in data/gabber.png.
POSE_COLUMNS = {"rest": 111, "beat": 176}


# The show left alone fades from 18.5 s, and its last pass is the first more than six seconds
# after the first pass past that.
FADE_FROM = 18.5
FADE_LENGTH = 6.0


def show_frames(fps):
    """Frames a recording at `fps` holds, its clock stepped by 1/fps (times as the demo computes them)."""
    n, fade_start = 0, None
    while True:
        time = n / fps
        if time > FADE_FROM:
            fade_start = time if fade_start is None else fade_start
            if time - fade_start > FADE_LENGTH:
                return n + 1
        n += 1


def run_recorder(display, output, *extra, path="/usr/bin:/bin", cwd=SOURCE_DIR, timeout=900):
    """demo --record in a bare environment. Its output is read through files, not pipes, so that
    a process left behind holding them cannot keep the caller waiting."""
    command = [str(DEMO), "--record", str(output), *extra]
    with tempfile.TemporaryFile() as out, tempfile.TemporaryFile() as err:
        status = subprocess.run(command, cwd=cwd, env={"DISPLAY": display, "PATH": path}, stdout=out, stderr=err,
                                timeout=timeout).returncode
        said = []
        for stream in (out, err):
            stream.seek(0)
            said.append(stream.read().decode(errors="replace"))
    return subprocess.CompletedProcess(command, status, *said)


def send_close_request(run):
    """Asks the run's window to close, as a window manager's close button would."""
    subprocess.run([str(SEND_CLOSE_REQUEST), run.window or run.find_window()],
                   env={**os.environ, "DISPLAY": run.display}, check=True, timeout=10)


def rms_per_window(frames, seconds):
    """Root mean square of each window of the given length, over both channels."""
    size = int(AUDIO_RATE * seconds)
    count = len(frames) // size
    windows = frames[: count * size].reshape(count, size * AUDIO_CHANNELS)
    return np.sqrt(np.mean(windows ** 2, axis=1))


def song_data_but_the_song(tmp_path):
    """A working directory whose data/ holds everything of the real one except the song."""
    work = tmp_path / "work"
    data = work / "data"
    data.mkdir(parents=True)
    for item in (SOURCE_DIR / "data").iterdir():
        if item.name != "plinkplon.xm":
            os.symlink(item, data / item.name)
    for extra in SOURCE_DIR.glob("*.png"):
        os.symlink(extra, work / extra.name)
    return work


def image_rgb(name):
    return np.asarray(Image.open(SOURCE_DIR / "data" / name).convert("RGB")).astype(np.int16)


def sprite_model(first_column):
    """The sprite region's colours and where they are determined: black under the shadow's
    drawn texels, the pose's colours where the sprite itself is drawn."""
    pose = image_rgb("gabber.png")[71:143, first_column:first_column + 64]
    colours = np.zeros((HEIGHT, WIDTH, 3), np.int16)
    known = np.zeros((HEIGHT, WIDTH), bool)
    for left, top, is_shadow in ((10, 172, True), (7, 169, False)):
        for uy in range(72):
            rows = slice(2 * (top + uy), min(2 * (top + uy) + 2, HEIGHT))
            if rows.start >= HEIGHT:
                continue
            for ux in range(64):
                texel = pose[uy, ux]
                if not texel.any():
                    continue  # keyed out: whatever lies below shows
                cols = slice(2 * (left + ux), 2 * (left + ux) + 2)
                colours[rows, cols] = 0 if is_shadow else texel
                known[rows, cols] = True
    return colours, known
