# SPDX-License-Identifier: MIT
"""The sonavox examples, run as scripts on the silent output, with their output read back."""

import os
import re
import subprocess
from pathlib import Path

import pytest

from redhill_support.audio_files import sine, write_wav
from redhill_support.processes import PYTHON
from redhill_support.xmwriter import Instrument, Pattern, Sample, Song, note, synthesise

EXAMPLES = Path(__file__).resolve().parent.parent

# No device to fall back on: an example that ignored the silent output would fail to start.
NO_DEVICE = {"SDL_AUDIODRIVER": "no-such-driver"}


def run_example(name, *args, env=None, timeout=60):
    environment = dict(os.environ, **NO_DEVICE, **(env or {}))
    result = subprocess.run([PYTHON, str(EXAMPLES / name), *map(str, args)], capture_output=True, text=True,
                            env=environment, timeout=timeout)
    assert result.returncode == 0, result.stdout + result.stderr
    return result.stdout


def three_instrument_song(path):
    song = Song(channels=1, tempo=2, bpm=200)
    for frequency in (220.0, 330.0, 440.0):
        song.add_instrument(Instrument(samples=[Sample(synthesise("sine", frequency, 0.05, decay=30.0))]))
    pattern = Pattern(rows=6, channels=1)
    for row in range(6):
        pattern.set(row, 0, note=note("C-4"), instrument=row % 3 + 1)
    song.add_pattern(pattern)
    song.order = [0] * 20
    song.write(path)
    return path


NOTE_LINE = re.compile(r"\s*(\d+\.\d+) s  order\s+(\d+)  instrument\s+(\d+)")


@pytest.mark.parametrize("own_song", [False, True], ids=["data song", "given song"])
def test_notes_prints_the_notes_heard_in_time_order(tmp_path, own_song):
    args = [three_instrument_song(tmp_path / "three.xm")] if own_song else []
    output = run_example("sonavox_notes.py", *args, "--seconds", 2, env={"SONAVOX_SILENT": "1"})
    notes = [match.groups() for match in map(NOTE_LINE.fullmatch, output.splitlines()) if match]
    assert len(notes) >= 5
    times = [float(t) for t, _, _ in notes]
    assert times == sorted(times) and times[-1] <= 2.5
    instruments = {int(i) for _, _, i in notes}
    assert instruments <= ({0, 1, 2} if own_song else set(range(30)))
    if own_song:
        assert instruments == {0, 1, 2}
    assert f"{len(notes)} notes in 2 s" in output.splitlines()


def test_spectrum_bars_draws_a_line_of_bars_a_frame():
    output = run_example("sonavox_spectrum_bars.py", "--seconds", 2, "--silent")
    assert "16 bands, 31 Hz to 16000 Hz" in output
    frames = [m.groups() for m in map(re.compile(r"\s*(\d+\.\d) s \|(.{16})\|").fullmatch, output.splitlines()) if m]
    assert len(frames) >= 8
    assert [float(t) for t, _ in frames] == sorted(float(t) for t, _ in frames)
    # The song plays: some band rises above the floor.
    assert any(bars.strip() for _, bars in frames)


@pytest.mark.parametrize("own_file", [False, True], ids=["own tone", "given file"])
def test_stream_seek_time_runs_on_from_where_it_jumped(tmp_path, own_file):
    args = [write_wav(tmp_path / "tone.wav", sine(6.0)), "--seek", 3.5] if own_file else []
    output = run_example("sonavox_stream_seek.py", *args, "--seconds", 2, "--silent").splitlines()
    target = 3.5 if own_file else 4.0  # its own tone lasts 8 s: half-way
    assert f"seek to {target:.2f} s" in output
    jump = output.index(f"seek to {target:.2f} s")
    before = [float(m.group(1)) for m in map(re.compile(r"time (\d+\.\d+) s").fullmatch, output[:jump]) if m]
    after = [float(m.group(1)) for m in map(re.compile(r"time (\d+\.\d+) s").fullmatch, output[jump:]) if m]
    assert len(before) >= 3 and len(after) >= 3
    assert before == sorted(before) and before[-1] > before[0] and before[-1] < 2.0
    assert after == sorted(after) and after[-1] > after[0]
    assert target - 0.01 <= after[0] < target + 0.5
