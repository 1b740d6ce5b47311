# SPDX-License-Identifier: MIT
"""One run of the built demo on a given display: its lines as they come, its window found by
its title, keys sent to it, and its sound recorded through SDL's disk driver when asked."""

import os
import queue
import re
import subprocess
import threading
import time

import numpy as np
from PIL import ImageGrab

AUDIO_RATE = 44100
AUDIO_CHANNELS = 2
# The library asks SDL for 1024-frame buffers; the disk driver should wait one buffer's length.
DISK_AUDIO_DELAY_MS = 23

# The window's title is the demo time with six decimals.
TITLE_PATTERN = r"^-?[0-9]+\.[0-9]{6}$"


class DemoRunError(RuntimeError):
    """The demo ended, or did not, other than the caller waited for."""


class DemoRun:
    """Starts `command` (the demo, or a program that becomes it) on `display`.

    With `audio_file` the sound goes to that file through SDL's disk driver, paced like a
    device; without it to SDL's dummy driver. `env` adds to `base_env` (the caller's
    environment unless given); a value of None removes the variable. With `merge_stderr`
    standard error is read among the lines of standard output."""

    def __init__(self, command, display, *, cwd, audio_file=None, env=None, base_env=None, merge_stderr=False):
        self.display = display
        self.audio_file = audio_file
        environment = dict(os.environ if base_env is None else base_env, DISPLAY=display)
        if audio_file is None:
            environment["SDL_AUDIODRIVER"] = "dummy"
        else:
            environment.update(SDL_AUDIODRIVER="disk", SDL_DISKAUDIOFILE=str(audio_file),
                               SDL_DISKAUDIODELAY=str(DISK_AUDIO_DELAY_MS))
        for name, value in (env or {}).items():
            if value is None:
                environment.pop(name, None)
            else:
                environment[name] = value
        self._x_env = dict(os.environ, DISPLAY=display)
        self.started = time.monotonic()
        self.process = subprocess.Popen([str(part) for part in command], cwd=cwd, env=environment,
                                        stdout=subprocess.PIPE,
                                        stderr=subprocess.STDOUT if merge_stderr else subprocess.PIPE,
                                        text=True, bufsize=1)
        self.lines = []  # (seconds since start, line without its end)
        self._raw = []  # the lines as written, ends included
        self._cursor = 0  # lines before it were looked at by wait_for_line
        self._new = queue.Queue()
        self._stderr = []
        self._readers = [threading.Thread(target=self._read_stdout, daemon=True)]
        if not merge_stderr:
            self._readers.append(threading.Thread(target=self._read_stderr, daemon=True))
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
                raise TimeoutError(f"no line {text!r} within {timeout} s; lines: {self.output_lines()}")
            try:
                item = self._new.get(timeout=remaining)
            except queue.Empty:
                continue
            if item is None:
                self._new.put(None)
                raise DemoRunError(f"the demo ended (status {self.process.poll()}) before {text!r}; "
                                   f"lines: {self.output_lines()}")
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
            raise TimeoutError(f"no line within {timeout} s; lines: {self.output_lines()}") from None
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
        found = subprocess.run(["xdotool", "search", "--sync", "--name", TITLE_PATTERN], env=self._x_env,
                               capture_output=True, text=True, timeout=timeout, check=True)
        self.window = found.stdout.split()[0]
        return self.window

    def window_image(self):
        """What the window shows now, as an RGB picture of its size."""
        geometry = subprocess.run(["xdotool", "getwindowgeometry", "--shell", self.window or self.find_window()],
                                  env=self._x_env, capture_output=True, text=True, check=True, timeout=10).stdout
        values = {name: int(value) for name, value in (line.split("=", 1) for line in geometry.split())
                  if name in ("X", "Y", "WIDTH", "HEIGHT")}
        x, y = values["X"], values["Y"]
        shot = ImageGrab.grab(bbox=(x, y, x + values["WIDTH"], y + values["HEIGHT"]), xdisplay=self.display)
        return shot.convert("RGB")

    def key(self, *keys):
        """Presses and releases each key in turn, through the server like a real keyboard.

        Events sent straight to the window (xdotool key --window) all carry time 0, and the
        windowing library takes a release followed by a press of the same key at the same
        time for auto-repeat and drops both: a second Right sent before the demo drained the
        first one's release would be lost. With the window focused (there is no window manager
        to do it) the server's own events carry real times."""
        if self.window is None:
            self.find_window()
        if not self._focused:
            subprocess.run(["xdotool", "windowfocus", "--sync", self.window], env=self._x_env, check=True,
                           timeout=10)
            self._focused = True
        subprocess.run(["xdotool", "key", "--delay", "40", *keys], env=self._x_env, check=True, timeout=10)

    def finish(self, timeout=60.0):
        """Waits for the end; (exit status, every stdout line as written, stderr, seconds run)."""
        try:
            status = self.process.wait(timeout=timeout)
        except subprocess.TimeoutExpired:
            self.kill()
            raise DemoRunError(f"the demo did not end within {timeout} s; lines: {self.output_lines()}") from None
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

    def close(self):
        """Ends the run if it still goes on and lets go of its pipes."""
        self.kill()
        for reader in self._readers:
            reader.join(timeout=10)
        self.process.stdout.close()
        if self.process.stderr is not None:
            self.process.stderr.close()

    def audio(self):
        """The recorded sound as float samples in -1..1, one row per frame."""
        samples = np.fromfile(self.audio_file, dtype="<i2")
        frames = samples[: len(samples) // AUDIO_CHANNELS * AUDIO_CHANNELS].reshape(-1, AUDIO_CHANNELS)
        return frames.astype(np.float64) / 32768.0
