# SPDX-License-Identifier: MIT
"""The show recorded frame by frame (demo --record): two recordings read back, against the song's
own timing and against the sound library's mix of the same show."""

import ctypes
import json
import re
import subprocess

import numpy as np
import pytest

from demo_program import (BUILD_DIR, DEMO, FADE_FROM, HEIGHT, POSE_COLUMNS, SOURCE_DIR, WIDTH, run_recorder,
                          show_frames, sprite_model)
from redhill_support.display import private_display

FPS = 60
RATE = 44100
SOUND_PER_FRAME = RATE // FPS  # 735: the song's frames for one picture
# The song: speed 6 at 136 BPM, 64-row orders; the show starts at order 1. A tick is
# 2.5 s / BPM in whole sound frames, rounded down.
ROW_FRAMES = 6 * (RATE * 5 // (2 * 136))
ROWS_PER_ORDER = 64
# The sprite's corner of the window.
SPRITE = (slice(330, 480), slice(0, 160))


@pytest.fixture(scope="module")
def recordings(tmp_path_factory):
    folder = tmp_path_factory.mktemp("recordings")
    with private_display() as display:
        runs = [(run_recorder(display, folder / f"show{n}.mp4"), folder / f"show{n}.mp4") for n in (1, 2)]
    for done, _ in runs:
        assert done.returncode == 0, done.stdout + done.stderr
    return runs


@pytest.fixture(scope="module")
def recording(recordings):
    return recordings[0]


def probe(path):
    shown = subprocess.run(["ffprobe", "-v", "error", "-count_frames", "-show_streams", "-show_format", "-of", "json",
                            str(path)], capture_output=True, text=True, check=True)
    return json.loads(shown.stdout)


def decoded(path, *selection):
    return subprocess.run(["ffmpeg", "-v", "error", "-i", str(path), *selection, "-"], capture_output=True,
                          check=True).stdout


def sound(path):
    """The decoded sound as float stereo frames."""
    raw = decoded(path, "-vn", "-ac", "2", "-ar", str(RATE), "-f", "f32le")
    return np.frombuffer(raw, "<f4").reshape(-1, 2)


def sprite_frames(path):
    """Every frame's sprite corner, RGB."""
    rows, cols = SPRITE
    crop = f"crop={cols.stop - cols.start}:{rows.stop - rows.start}:{cols.start}:{rows.start}"
    raw = decoded(path, "-an", "-vf", crop, "-f", "rawvideo", "-pix_fmt", "rgb24")
    return np.frombuffer(raw, np.uint8).reshape(-1, rows.stop - rows.start, cols.stop - cols.start, 3)


def library_mix(frames):
    """The sound library's own mix of the show, made the way the demo makes it: the song from
    order 1, mixed on demand one picture's worth at a time, the fade's volume set each pass."""
    library = ctypes.CDLL(str(BUILD_DIR / "sound" / "tracksound" / "libtracksound.so"))
    library.FMUSIC_LoadSong.restype = ctypes.c_void_p
    for name in ("FMUSIC_SetLooping", "FMUSIC_PlaySong", "FMUSIC_SetOrder", "FMUSIC_SetMasterVolume"):
        getattr(library, name).argtypes = [ctypes.c_void_p, ctypes.c_int]
    library.FMUSIC_PlaySong.argtypes = [ctypes.c_void_p]
    manual_output = 2
    assert library.FSOUND_SetOutput(manual_output)
    assert library.FSOUND_Init(RATE, 32, 0)
    song = library.FMUSIC_LoadSong(str(SOURCE_DIR / "data" / "plinkplon.xm").encode())
    assert song
    library.FMUSIC_SetLooping(song, 1)
    library.FMUSIC_PlaySong(song)
    library.FMUSIC_SetOrder(song, 1)
    mix = np.zeros((frames * SOUND_PER_FRAME, 2), np.int16)
    fade_start = None
    for n in range(frames):
        time = n / FPS
        if time > FADE_FROM:
            fade_start = time if fade_start is None else fade_start
            volume = min(max(1.0 - (time - fade_start) * 0.2, 0.0), 1.0)
            library.FMUSIC_SetMasterVolume(song, int(volume * 255.0))
        piece = mix[n * SOUND_PER_FRAME:(n + 1) * SOUND_PER_FRAME]
        assert library.TRACKSOUND_Render(piece.ctypes.data_as(ctypes.c_void_p), SOUND_PER_FRAME) == SOUND_PER_FRAME
    library.FSOUND_Close()
    return mix.astype(np.float32) / 32768.0


def test_two_recordings_decode_to_identical_frames_and_samples(recordings):
    (_, first), (_, second) = recordings
    for selection in (["-map", "0:v", "-f", "md5"], ["-map", "0:a", "-f", "md5"]):
        assert decoded(first, *selection) == decoded(second, *selection), selection


def test_sixty_frames_a_second_and_sound_for_exactly_as_long(recording):
    done, output = recording
    info = probe(output)
    video = next(s for s in info["streams"] if s["codec_type"] == "video")
    audio = next(s for s in info["streams"] if s["codec_type"] == "audio")
    assert video["codec_name"] == "h264" and (video["width"], video["height"]) == (WIDTH, HEIGHT)
    assert video["avg_frame_rate"] == f"{FPS}/1"
    assert (audio["codec_name"], int(audio["sample_rate"]), audio["channels"]) == ("aac", RATE, 2)
    frames = int(video["nb_read_frames"])
    assert frames == show_frames(FPS), frames
    # AAC fills its last block of 1024 with silence.
    assert 0 <= len(sound(output)) - frames * SOUND_PER_FRAME < 1024
    assert "FPS = 60.000000" in done.stdout


def test_progress_in_demo_seconds_and_speed_then_the_file(recording):
    done, output = recording
    progress = re.findall(r"^recording: ([0-9]+) s of demo time, ([0-9.]+)x real time$", done.stdout, re.M)
    assert [int(seconds) for seconds, _ in progress] == list(range(1, 25))
    assert all(float(speed) > 0 for _, speed in progress)
    last = done.stdout.splitlines()[-1]
    assert re.fullmatch(r"recorded 24\.5[0-9] s of demo time in [0-9.]+ s \([0-9.]+x real time\) to " +
                        re.escape(str(output)), last), last


def test_the_sound_is_the_library_mix_with_no_gap(recording):
    _, output = recording
    mix = library_mix(show_frames(FPS))
    heard = sound(output)[:len(mix)]
    # AAC is lossy: each second must line up with the mix at lag 0 and match it closely there.
    # A gap anywhere would shift every second after it.
    second = RATE
    for start in range(0, len(mix) - second, second):
        a, b = heard[start:start + second, 0], mix[start:start + second, 0]
        if np.abs(b).max() < 0.01:
            continue  # the silent end
        lags = range(-64, 65)
        scores = [np.dot(a[64:-64], b[64 + lag:second - 64 + lag]) for lag in lags]
        assert lags[int(np.argmax(scores))] == 0, f"second {start // second} is shifted"
        error = np.sqrt(np.mean((a - b) ** 2)) / np.sqrt(np.mean(b ** 2))
        assert error < 0.1, f"second {start // second}: relative error {error:.3f}"


def beat_poses(output):
    """Per frame, whether the sprite shows its beat pose (else its rest pose)."""
    frames = sprite_frames(output).astype(np.int16)
    rows, cols = SPRITE
    distances = {}
    for name, column in POSE_COLUMNS.items():
        model, known = sprite_model(column)
        model, known = model[rows, cols], known[rows, cols]
        distances[name] = np.abs(frames - model).max(axis=3)[:, known].mean(axis=1)
    beat = distances["beat"] < distances["rest"]
    before_fade = slice(0, int(FADE_FROM * FPS))
    near, far = (f(distances["beat"], distances["rest"])[before_fade] for f in (np.minimum, np.maximum))
    assert (near < 0.5 * far).all(), "every frame before the fade shows one pose clearly"
    return beat


def test_the_beat_pose_shows_from_the_first_frame_at_or_after_each_accent(recording):
    _, output = recording
    beat = beat_poses(output)
    # Accents fall on the rows 3, 11, 19, ... of every order from 2 on; the show starts at order 1.
    accents = [(ROWS_PER_ORDER * order + row) * ROW_FRAMES
               for order in range(1, 3) for row in range(3, ROWS_PER_ORDER, 8)]
    accents = [start for start in accents if (start + ROW_FRAMES) / RATE < FADE_FROM]
    assert len(accents) >= 12

    def first_showing(sample):
        """Frame n shows the row of the last sample heard before it, sample n * 735 - 1: a row
        shows from the first frame at or after its start, or the next one if it starts exactly
        on a frame (its first sample not yet heard)."""
        return sample // SOUND_PER_FRAME + 1

    for start in accents:
        first, after = first_showing(start), first_showing(start + ROW_FRAMES)
        at = f"accent at {start / RATE:.4f} s"
        assert not beat[first - 1], f"{at}: its pose shows a frame early"
        assert beat[first:after].all(), f"{at}: frames {first}..{after - 1} should pose"
        assert not beat[after], f"{at}: the pose outlasts its row"
    assert not beat[:first_showing(ROWS_PER_ORDER * ROW_FRAMES)].any(), "no beat pose in order 1"


def test_picture_and_music_fade_out_together(recording):
    _, output = recording
    heard = sound(output)
    raw = decoded(output, "-an", "-f", "rawvideo", "-pix_fmt", "gray")
    brightest = np.frombuffer(raw, np.uint8).reshape(-1, HEIGHT * WIDTH).max(axis=1)
    first_black = int(np.flatnonzero(brightest <= 2)[0])
    loud = np.abs(heard).max(axis=1) > 1e-3
    last_sound = int(np.flatnonzero(loud)[-1])
    # The volume, in whole steps of 1/255, reaches 0 a pass before the picture loses its last
    # trace of light; both on the stepped clock, so within two frames whatever the machine.
    assert abs(last_sound // SOUND_PER_FRAME - first_black) <= 2, (last_sound / RATE, first_black / FPS)
    assert first_black / FPS == pytest.approx(FADE_FROM + 5.0, abs=0.05)


def test_help_lists_the_options_and_keys():
    done = subprocess.run([str(DEMO), "--help"], capture_output=True, text=True, timeout=30)
    assert done.returncode == 0
    for text in ("--record FILE", "--fps N", "--version", "Right, Left", "Escape"):
        assert text in done.stdout
    # Run from the build, the program goes by its own name and reads data/ where it stands.
    assert done.stdout.startswith("Usage: demo [--record FILE [--fps N]]\n")
    assert "Run it where data/ is." in done.stdout


def project_version():
    cache = (BUILD_DIR / "CMakeCache.txt").read_text()
    return re.search(r"^CMAKE_PROJECT_VERSION:STATIC=(.*)$", cache, re.MULTILINE).group(1)


@pytest.mark.parametrize("arguments", [["--version"], ["--fps", "30", "--version"]])
def test_version_prints_the_project_version(arguments):
    done = subprocess.run([str(DEMO), *arguments], capture_output=True, text=True, timeout=30)
    assert (done.returncode, done.stdout, done.stderr) == (0, f"demo {project_version()}\n", "")


@pytest.mark.parametrize("arguments, message", [
    (["--record"], "--record needs a file name"),
    (["--record", "x.mp4", "--fps", "0"], "--fps needs a whole number"),
    (["--fps", "30"], "--fps goes with --record"),
    (["--play"], "unknown argument '--play'"),
])
def test_a_bad_command_line_is_refused_with_the_usage(arguments, message):
    done = subprocess.run([str(DEMO), *arguments], capture_output=True, text=True, timeout=30)
    assert done.returncode == 2
    assert message in done.stderr and "Usage: demo" in done.stderr
    assert done.stdout == ""


def test_a_recording_that_cannot_be_written_fails_and_leaves_nothing(tmp_path):
    output = tmp_path / "missing folder" / "show.mp4"
    with private_display() as display:
        done = run_recorder(display, output, "--fps", "10")
    assert done.returncode == 1
    assert f"Could not record {output}: ffmpeg" in done.stdout
    assert not output.exists()
