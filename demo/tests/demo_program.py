"""Runs the built demo as a whole: its own Xvfb display, SDL's disk audio driver, its lines
as they come, keys sent to its window."""

import contextlib
import os
import queue
import re
import subprocess
import threading
import time
from pathlib import Path

import numpy as np
from PIL import Image
import pytest

SOURCE_DIR = Path(os.environ.get("REDHILL_SOURCE_DIR", Path(__file__).resolve().parents[2]))
BUILD_DIR = Path(os.environ.get("REDHILL_BUILD_DIR", SOURCE_DIR / "build"))
DEMO = BUILD_DIR / "demo" / "demo"
OLD_LIBRARY_DEMO = BUILD_DIR / "demo" / "demo_old_sound_library"
SEND_CLOSE_REQUEST = BUILD_DIR / "demo" / "send_close_request"

AUDIO_RATE = 44100
AUDIO_CHANNELS = 2
# The library asks SDL for 1024-frame buffers; the disk driver should wait one buffer's length.
DISK_AUDIO_DELAY_MS = 23

WIDTH, HEIGHT = 640, 480
# Where the sprite's two poses sit in data/gabber.png.
POSE_COLUMNS = {"rest": 111, "beat": 176}

# The window's title is the demo time with six decimals.
TITLE_PATTERN = r"^-?[0-9]+\.[0-9]{6}$"


@contextlib.contextmanager
def private_display():
    """A private Xvfb display, so runs in parallel never see each other's windows."""
    read_fd, write_fd = os.pipe()
    server = subprocess.Popen(
        ["Xvfb", "-displayfd", str(write_fd), "-screen", "0", "1024x768x24", "-nolisten", "tcp", "-noreset"],
        pass_fds=(write_fd,), stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)
    os.close(write_fd)
    with os.fdopen(read_fd) as numbers:
        number = numbers.readline().strip()
    if not number:
        server.kill()
        server.wait()
        pytest.fail("Xvfb did not start")
    try:
        yield f":{number}"
    finally:
        server.terminate()
        server.wait(timeout=10)


class DemoRun:
    """One run of a demo binary; its standard output read line by line as it comes."""

    def __init__(self, display, tmp_path, *, binary=DEMO, cwd=SOURCE_DIR, env=None):
        assert binary.exists(), f"{binary} is not built"
        self.display = display
        self.audio_file = tmp_path / "audio.raw"
        environment = dict(os.environ)
        environment.update({
            "DISPLAY": display,
            "SDL_AUDIODRIVER": "disk",
            "SDL_DISKAUDIOFILE": str(self.audio_file),
            "SDL_DISKAUDIODELAY": str(DISK_AUDIO_DELAY_MS),
        })
        for name, value in (env or {}).items():
            if value is None:
                environment.pop(name, None)
            else:
                environment[name] = value
        self.started = time.monotonic()
        self.process = subprocess.Popen([str(binary)], cwd=cwd, env=environment, stdout=subprocess.PIPE,
                                        stderr=subprocess.PIPE, text=True, bufsize=1)
        self.lines = []  # (seconds since start, line without its end)
        self._raw = []  # the lines as written, ends included
        self._cursor = 0  # lines before it were looked at by wait_for_line
        self._new = queue.Queue()
        self._stderr = []
        self._readers = [threading.Thread(target=self._read_stdout, daemon=True),
                         threading.Thread(target=self._read_stderr, daemon=True)]
        for reader in self._readers:
            reader.start()
        self.window = None
        self._focused = False

    def _read_stdout(self):
        for line in self.process.stdout:
            self._new.put((time.monotonic() - self.started, line))
        self._new.put(None)

    def _read_stderr(self):
        self._stderr.extend(self.process.stderr)

    def wait_for_line(self, text, timeout=15.0):
        """Waits for the next line, after those already waited for, equal to text (or matching
        it, for a compiled pattern); returns its time since the start."""
        deadline = time.monotonic() + timeout
        while True:
            while self._cursor < len(self.lines):
                when, line = self.lines[self._cursor]
                self._cursor += 1
                if self._matches(line, text):
                    return when
            remaining = deadline - time.monotonic()
            if remaining <= 0:
                raise AssertionError(f"no line {text!r} within {timeout} s; lines: {self.output_lines()}")
            try:
                item = self._new.get(timeout=remaining)
            except queue.Empty:
                continue
            if item is None:
                self._new.put(None)
                raise AssertionError(f"the demo ended before {text!r}; lines: {self.output_lines()}")
            self._take(item)

    def _take(self, item):
        when, raw = item
        self.lines.append((when, raw.rstrip("\n")))
        self._raw.append(raw)

    def next_line(self, timeout=15.0):
        """The next line not yet waited for, or None once the demo has ended."""
        if self._cursor < len(self.lines):
            self._cursor += 1
            return self.lines[self._cursor - 1][1]
        try:
            item = self._new.get(timeout=timeout)
        except queue.Empty:
            raise AssertionError(f"no line within {timeout} s; lines: {self.output_lines()}") from None
        if item is None:
            self._new.put(None)
            return None
        self._take(item)
        self._cursor += 1
        return self.lines[-1][1]

    @staticmethod
    def _matches(line, text):
        return text.fullmatch(line) is not None if isinstance(text, re.Pattern) else line == text

    def output_lines(self):
        return [line for _, line in self.lines]

    def find_window(self, timeout=15.0):
        found = subprocess.run(["xdotool", "search", "--sync", "--name", TITLE_PATTERN],
                               env={**os.environ, "DISPLAY": self.display}, capture_output=True,
                               text=True, timeout=timeout, check=True)
        self.window = found.stdout.split()[0]
        return self.window

    def key(self, *keys):
        """Presses and releases each key in turn, through the server like a real keyboard.

        Events sent straight to the window (xdotool key --window) all carry time 0, and the
        windowing library takes a release followed by a press of the same key at the same
        time for auto-repeat and drops both: a second Right sent before the demo drained the
        first one's release would be lost. With the window focused (there is no window manager
        to do it) the server's own events carry real times."""
        if self.window is None:
            self.find_window()
        environment = {**os.environ, "DISPLAY": self.display}
        if not self._focused:
            subprocess.run(["xdotool", "windowfocus", "--sync", self.window], env=environment, check=True,
                           timeout=10)
            self._focused = True
        subprocess.run(["xdotool", "key", "--delay", "40", *keys], env=environment, check=True, timeout=10)

    def send_close_request(self):
        if self.window is None:
            self.find_window()
        subprocess.run([str(SEND_CLOSE_REQUEST), self.window], env={**os.environ, "DISPLAY": self.display},
                       check=True, timeout=10)

    def finish(self, timeout=60.0):
        """Waits for the end; (exit status, every stdout line as written, stderr, seconds run)."""
        try:
            status = self.process.wait(timeout=timeout)
        except subprocess.TimeoutExpired:
            self.process.kill()
            self.process.wait()
            raise AssertionError(f"the demo did not end within {timeout} s; lines: {self.output_lines()}")
        ended = time.monotonic() - self.started
        for reader in self._readers:
            reader.join(timeout=10)
        while True:
            item = self._new.get()
            if item is None:
                break
            self._take(item)
        return status, "".join(self._raw), "".join(self._stderr), ended

    def kill(self):
        if self.process.poll() is None:
            self.process.kill()
            self.process.wait()

    def audio(self):
        """The recorded sound as float samples in -1..1, one row per frame."""
        samples = np.fromfile(self.audio_file, dtype="<i2")
        frames = samples[: len(samples) // AUDIO_CHANNELS * AUDIO_CHANNELS].reshape(-1, AUDIO_CHANNELS)
        return frames.astype(np.float64) / 32768.0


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
