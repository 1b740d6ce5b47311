# SPDX-License-Identifier: MIT
"""Streams: length, seeking, time as played, closing."""

import os
import time

import pytest

from redhill_support.audio_files import sine, write_wav
from sonavox_support import wait_until, write_ogg


@pytest.mark.parametrize("kind, seconds", [("wav", 3.0), ("wav", 0.25), ("wav", 180.0), ("ogg", 2.5)])
def test_stream_length_is_in_milliseconds(system, tmp_path, kind, seconds):
    path = tmp_path / f"tone.{kind}"
    audio = write_wav(path, sine(seconds)) if kind == "wav" else write_ogg(path, seconds)
    length = system.createStream(audio).getLength()
    assert type(length) is float and length == seconds * 1000


@pytest.mark.parametrize("seconds, expected", [(2.5, 2.5), (2.0, 2.0), (1.9999, 1.999), (0.0, 0.0),
                                               (0.0004, 0.0)])
def test_seek_then_time_in_seconds_truncated_to_milliseconds(system, tmp_path, seconds, expected):
    stream = system.createStream(write_wav(tmp_path / "tone.wav", sine(3.0)))
    stream.seek(seconds)
    assert stream.getTime() == pytest.approx(expected, abs=1e-6)
    stream.seek(stream.getTime())
    assert stream.getTime() == pytest.approx(expected, abs=1e-3)


def test_playing_stream_advances_in_real_time_and_stop_holds_it(system, tmp_path):
    stream = system.createStream(write_wav(tmp_path / "tone.wav", sine(5.0)))
    assert stream.getTime() == 0.0
    stream.play()
    started = time.monotonic()
    assert wait_until(lambda: stream.getTime() >= 0.3, timeout=5)
    assert stream.getTime() <= time.monotonic() - started + 0.3
    stream.stop()
    held = stream.getTime()
    time.sleep(0.2)
    assert stream.getTime() == held


def test_dropped_streams_are_closed(system, tmp_path):
    audio = write_wav(tmp_path / "tone.wav", sine(1.0))
    held = lambda: (len(os.listdir("/proc/self/fd")), len(os.listdir("/proc/self/task")))  # noqa: E731
    system.createStream(audio).play()
    before = held()
    streams = [system.createStream(audio) for _ in range(20)]
    for stream in streams:
        stream.play()
    del stream, streams
    assert held() == before
