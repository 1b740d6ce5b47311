"""The demo recorded where there is no display: one capture run, its video and sound read back."""

import json
import os
import re
import subprocess
import sys

import numpy as np
import pytest

from demo_program import BUILD_DIR, SOURCE_DIR

RECORDER = SOURCE_DIR / "tools" / "record_demo.py"
WIDTH, HEIGHT = 640, 480


def probe(path):
    shown = subprocess.run(["ffprobe", "-v", "error", "-show_streams", "-show_format", "-of", "json", str(path)],
                           capture_output=True, text=True, check=True)
    return json.loads(shown.stdout)


def grey_frames(path, start, rate=30):
    """Frames from `start` seconds on, as 8-bit luma arrays, with their times."""
    raw = subprocess.run(["ffmpeg", "-v", "error", "-ss", str(start), "-i", str(path), "-vf", f"fps={rate}",
                          "-f", "rawvideo", "-pix_fmt", "gray", "-"], capture_output=True, check=True).stdout
    frames = np.frombuffer(raw, np.uint8).reshape(-1, HEIGHT, WIDTH)
    return frames, start + np.arange(len(frames)) / rate


def rgb_frame(path, at):
    raw = subprocess.run(["ffmpeg", "-v", "error", "-ss", str(at), "-i", str(path), "-frames:v", "1",
                          "-f", "rawvideo", "-pix_fmt", "rgb24", "-"], capture_output=True, check=True).stdout
    return np.frombuffer(raw, np.uint8).reshape(HEIGHT, WIDTH, 3)


def sound(path, rate=44100):
    raw = subprocess.run(["ffmpeg", "-v", "error", "-i", str(path), "-vn", "-ac", "1", "-ar", str(rate),
                          "-f", "f32le", "-"], capture_output=True, check=True).stdout
    return np.frombuffer(raw, "<f4"), rate


@pytest.fixture(scope="module")
def recording(tmp_path_factory):
    output = tmp_path_factory.mktemp("video") / "demo.mp4"
    environment = {name: value for name, value in os.environ.items() if name != "DISPLAY"}
    done = subprocess.run([sys.executable, str(RECORDER), "--build-dir", str(BUILD_DIR), "--output", str(output)],
                          cwd=SOURCE_DIR, env=environment, capture_output=True, text=True, timeout=300)
    return done, output


def test_recorder_reports_progress_and_where_the_video_is(recording):
    done, output = recording
    assert done.returncode == 0, done.stdout + done.stderr
    times = [float(t) for t in re.findall(r"^recording: +([0-9.]+) s of demo time$", done.stdout, re.M)]
    assert len(times) >= 10 and times == sorted(times), done.stdout
    assert str(output) in done.stdout.splitlines()[-1] or str(output) in done.stdout
    assert "FPS = " in done.stdout  # the demo's own lines come through


def test_video_and_sound_streams_start_together_and_last_the_show(recording):
    done, output = recording
    assert done.returncode == 0, done.stdout + done.stderr
    info = probe(output)
    video = next(s for s in info["streams"] if s["codec_type"] == "video")
    audio = next(s for s in info["streams"] if s["codec_type"] == "audio")
    assert video["codec_name"] == "h264" and (video["width"], video["height"]) == (WIDTH, HEIGHT)
    numerator, denominator = map(int, video["avg_frame_rate"].split("/"))
    assert numerator / denominator >= 30
    assert audio["codec_name"] == "aac"
    assert 24.0 <= float(info["format"]["duration"]) <= 27.0
    assert abs(float(video["start_time"]) - float(audio["start_time"])) < 0.1
    assert abs(float(video["duration"]) - float(audio["duration"])) < 0.1


@pytest.mark.parametrize("at", [5.0, 15.0])
def test_frames_in_the_show_hold_the_whole_picture(recording, at):
    done, output = recording
    assert done.returncode == 0, done.stdout + done.stderr
    frame = rgb_frame(output, at).astype(int)
    lit = frame.sum(axis=2) > 30
    assert lit.mean() > 0.5
    assert len(np.unique(frame.reshape(-1, 3), axis=0)) > 1000
    # The sprite stands in the lower left corner, the text runs across the middle.
    assert lit[338:480, 14:142].mean() > 0.3
    assert lit[150:330].mean() > 0.5


def test_picture_and_music_fade_out_together(recording):
    done, output = recording
    assert done.returncode == 0, done.stdout + done.stderr
    duration = float(probe(output)["format"]["duration"])
    frames, frame_times = grey_frames(output, duration - 4.0)
    assert frames[-1].max() <= 2, "the last frame should be black"
    black = np.flatnonzero(frames.reshape(len(frames), -1).max(axis=1) <= 2)
    first_black = frame_times[black[0]]

    samples, rate = sound(output)
    window = rate // 100
    count = len(samples) // window
    loudness = np.sqrt(np.mean(samples[: count * window].reshape(count, window) ** 2, axis=1))
    music = loudness[100:int(count * 0.6)]
    assert np.median(music) > 0.02  # well above silence
    quiet = loudness < 1e-3
    assert quiet[-25:].all(), "the sound should end in silence"
    first_silent = (count - np.argmin(quiet[::-1])) / 100.0  # start of the final quiet run
    # Level 1 of the fade silences the song and blacks the picture in the same pass; the
    # picture shows at that pass's swap, up to a frame of the demo's later (slow on a busy
    # machine), and the video samples it at 30 fps.
    demo_fps = float(re.search(r"^FPS = ([0-9.]+)$", done.stdout, re.M).group(1))
    allowed = 0.1 + 1.0 / demo_fps + 1.0 / 30
    assert abs(first_black - first_silent) < allowed, (first_black, first_silent, demo_fps)
    # Before that, a fade: the second before the silence is quieter than the music, not cut.
    before = loudness[int((first_silent - 2.0) * 100):int((first_silent - 1.0) * 100)]
    assert 0.0 < before.mean() < 0.5 * np.median(music)


@pytest.mark.parametrize("stand_in, message", [
    (None, "is not built"),
    ("#!/bin/sh\necho 'Initializing music...'\nexit 1\n", "the demo ended with status 1"),
], ids=["demo not built", "demo fails before its sound opens"])
def test_recorder_fails_cleanly_without_a_video(tmp_path, stand_in, message):
    build = tmp_path / "build"
    if stand_in is not None:
        (build / "demo").mkdir(parents=True)
        (build / "demo" / "demo").write_text(stand_in)
        (build / "demo" / "demo").chmod(0o755)
    output = tmp_path / "demo.mp4"
    environment = {name: value for name, value in os.environ.items() if name != "DISPLAY"}
    done = subprocess.run([sys.executable, str(RECORDER), "--build-dir", str(build), "--output", str(output)],
                          cwd=SOURCE_DIR, env=environment, capture_output=True, text=True, timeout=60)
    assert done.returncode == 1
    assert message in done.stderr
    assert not output.exists()
