# SPDX-License-Identifier: MIT
"""The module writer: files it writes read back exactly and load and play in real players."""

import json
import math
import subprocess
import wave

import numpy as np
import pytest

import xmreader
from redhill_support.processes import PYTHON
from redhill_support.xmwriter import (KEY_OFF, Instrument, Pattern, Sample, Song, main, note, synthesise,
                                      tuning_for_rate)

XMWRITER = [PYTHON, "-m", "redhill_support.xmwriter"]


@pytest.mark.parametrize("name, number", [
    ("C-0", 1), ("C#0", 2), ("C-4", 49), ("A#3", 47), ("Bb3", 47), ("A-4", 58), ("B-7", 96), ("c-5", 61),
])
def test_note_numbers(name, number):
    assert note(name) == number


@pytest.mark.parametrize("name", ["Cb0", "B#7", "C-8", "H-4", "C4", "C--4", "", "C#x", 49, None])
def test_note_rejects_bad_names(name):
    with pytest.raises(ValueError):
        note(name)


@pytest.mark.parametrize("rate", [8363, 16726, 22050, 44100, 48000, 4000])
def test_tuning_plays_c4_at_the_sample_rate(rate):
    relative, finetune = tuning_for_rate(rate)
    assert -128 <= finetune <= 127
    played = 8363 * 2 ** ((relative + finetune / 128) / 12)
    cents = 1200 * math.log2(played / rate)
    assert abs(cents) <= 0.5


def rich_song():
    """A song that uses every field the writer has, with values chosen to catch byte-order and sign slips."""
    song = Song(name="round trip", channels=6, tempo=5, bpm=140, restart=1)
    extremes = np.array([0, 32767, -32768, 32767, -1, 1, -32768, 0, 12345, -12345], dtype=np.int16)
    ramp = np.arange(-3000, 3000, 7, dtype=np.int32)
    kick = Instrument("kick", [Sample(extremes, name="extremes", volume=40, finetune=-77, panning=10,
                                      relative_note=-12)],
                      volume_envelope=[(0, 64), (4, 40), (30, 0)], fadeout=0x123)
    pad = Instrument("pad", [Sample(ramp, name="fwd", loop=("forward", 100, 200), relative_note=29, finetune=-28),
                             Sample(ramp[:300], name="ping", loop=("pingpong", 0, 300), panning=255)],
                     volume_envelope=[(0, 0), (10, 64), (20, 48)], volume_sustain=2, fadeout=4095,
                     keymap=[0] * 48 + [1] * 48, vibrato=(1, 30, 5, 40))
    empty = Instrument("silent")
    numbers = [song.add_instrument(i) for i in (kick, pad, empty)]
    first = Pattern(rows=64, channels=6)
    first.set(0, 0, note("C-4"), numbers[0], 0x40, 0x0C, 0x20)
    first.set(3, 5, KEY_OFF)
    first.set(63, 2, note("B-7"), numbers[1])
    first.set(10, 1, 0, 0, 0, 0x04, 0x46)  # effect with parameter only
    first.set(11, 1, 0, 0, 0, 0x01, 0)  # effect with zero parameter
    first.set(12, 4, volume=0x10)
    second = Pattern(rows=1, channels=6)
    third = Pattern(rows=256, channels=6)
    third.set(255, 5, note("C-0"), numbers[2], 0xFF, 35, 0xFF)
    for p in (first, second, third):
        song.add_pattern(p)
    song.order = [0, 1, 2, 2, 0]
    return song


def test_round_trip_through_an_independent_reader():
    song = rich_song()
    module = xmreader.read(song.to_bytes())
    assert (module.name, module.tracker, module.version) == ("round trip", "redhill xmwriter", 0x0104)
    assert (module.channels, module.tempo, module.bpm, module.restart) == (6, 5, 140, 1)
    assert module.flags & 1, "linear frequency table"
    assert module.order == [0, 1, 2, 2, 0]
    assert [len(p) for p in module.patterns] == [64, 1, 256]
    for written, read in zip(song.patterns, module.patterns):
        for row in range(written.rows):
            for channel in range(6):
                assert read[row][channel] == written.get(row, channel)
    assert module.patterns[0][0][0] == (49, 1, 0x40, 0x0C, 0x20)
    assert module.patterns[0][3][5] == (KEY_OFF, 0, 0, 0, 0)

    kick, pad, empty = module.instruments
    assert (kick.name, kick.envelope, kick.envelope_type & 3, kick.fadeout) == (
        "kick", [(0, 64), (4, 40), (30, 0)], 1, 0x123)
    (extremes,) = kick.samples
    assert extremes.pcm == [0, 32767, -32768, 32767, -1, 1, -32768, 0, 12345, -12345]
    assert (extremes.name, extremes.volume, extremes.finetune, extremes.panning, extremes.relative_note,
            extremes.loop_type) == ("extremes", 40, -77, 10, -12, 0)
    assert (pad.envelope_type & 3, pad.sustain, pad.fadeout) == (3, 2, 4095)
    assert pad.keymap == [0] * 48 + [1] * 48
    assert (pad.vibrato, kick.vibrato) == ((1, 30, 5, 40), (0, 0, 0, 0))
    forward, ping = pad.samples
    assert forward.pcm == list(range(-3000, 3000, 7))
    assert (forward.loop_type, forward.loop_start, forward.loop_length) == (1, 100, 200)
    assert (ping.loop_type, ping.loop_start, ping.loop_length, ping.panning) == (2, 0, 300, 255)
    assert (empty.name, empty.samples) == ("silent", [])


def openmpt_info(path):
    result = subprocess.run(["openmpt123", "--info", str(path)], capture_output=True, text=True, timeout=60)
    assert result.returncode == 0, result.stderr
    assert "warn" not in (result.stdout + result.stderr).lower()
    info = {}
    for line in result.stdout.splitlines():
        key, sep, value = line.partition(":")
        if sep:
            info[key.strip(". ")] = value.strip()
    return info


def xmp_load(path):
    result = subprocess.run(["xmp", "--load-only", "-v", str(path)], capture_output=True, text=True, timeout=60)
    assert result.returncode == 0, result.stderr
    text = (result.stdout + result.stderr).lower()
    assert "error" not in text and "warn" not in text and "unrecognized" not in text
    return result.stdout + result.stderr


def test_real_players_load_what_the_writer_writes(tmp_path):
    song = rich_song()
    path = tmp_path / "rich.xm"
    song.write(path)
    info = openmpt_info(path)
    assert info["Type"].startswith("xm")
    assert (info["Channels"], info["Orders"], info["Patterns"], info["Instruments"], info["Samples"]) == (
        "6", "5", "3", "3", "3")
    rows = 64 + 1 + 256 + 256 + 64
    seconds = rows * 5 * 2.5 / 140
    minutes, rest = info["Duration"].split(":")
    assert abs(int(minutes) * 60 + float(rest) - seconds) < 0.05
    out = xmp_load(path)
    assert "Module name  : round trip" in out
    assert "Instruments  : 3" in out


@pytest.mark.parametrize("options, row_seconds", [
    ({}, 3 * 2.5 / 250),
    ({"tempo_mode": "classic"}, 3 * 2.5 / 250),
    ({"tempo_mode": "alternative"}, 3 / 250),
    ({"tempo_mode": "modern", "rows_per_beat": 16}, 60 / (250 * 16)),
    ({"tempo_mode": "modern", "rows_per_beat": 16, "bpm": 1000}, 60 / (1000 * 16)),
], ids=["header", "classic", "alternative", "modern", "modern 1000 BPM"])
def test_the_tempo_extension_sets_how_long_rows_last(tmp_path, options, row_seconds):
    settings = {"bpm": 250, **options}
    song = Song(channels=2, tempo=3, **settings)
    song.add_instrument(Instrument("a", [Sample([0, 1, 2])]))
    song.add_pattern(Pattern(rows=256, channels=2))
    song.order = [0] * 8
    song.write(tmp_path / "tempo.xm")
    minutes, rest = openmpt_info(tmp_path / "tempo.xm")["Duration"].split(":")
    assert int(minutes) * 60 + float(rest) == pytest.approx(8 * 256 * row_seconds, abs=0.002)


def render(path, seconds):
    subprocess.run(["openmpt123", "--render", "--samplerate", "44100", "--no-float", "--output-type", "wav",
                    "--end-time", str(seconds), "-q", "--force", str(path)], check=True, timeout=120,
                   capture_output=True)
    with wave.open(str(path) + ".wav") as w:
        frames = np.frombuffer(w.readframes(w.getnframes()), dtype="<i2")
    return frames.reshape(-1, 2).astype(np.float64).mean(axis=1)


@pytest.mark.parametrize("played, frequency", [("C-4", 440.0), ("C-5", 880.0), ("G-3", 440.0 * 2 ** (-5 / 12))])
def test_rendered_pitch_follows_the_sample_rate_tuning(tmp_path, played, frequency):
    # A looped 440 Hz sine recorded at 44100 Hz: C-4 must sound at 440 Hz, other notes in equal temperament.
    relative, finetune = tuning_for_rate(44100)
    tone = synthesise("sine", 441.0, 1.0, 44100, 0.9)  # 441 Hz gives a whole number of cycles per 100 frames
    song = Song(channels=2, tempo=6, bpm=125)
    song.add_instrument(Instrument("sine", [Sample(tone, relative_note=relative, finetune=finetune,
                                                   loop=("forward", 0, 44100))]))
    pattern = Pattern(rows=64, channels=2)
    pattern.set(0, 0, note(played), 1)
    song.add_pattern(pattern)
    song.order = [0]
    song.write(tmp_path / "pitch.xm")
    signal = render(tmp_path / "pitch.xm", 2)[22050:22050 + 65536]
    spectrum = np.abs(np.fft.rfft(signal * np.hanning(len(signal))))
    peak = np.argmax(spectrum) * 44100 / len(signal)
    expected = frequency * 441.0 / 440.0
    assert abs(1200 * math.log2(peak / expected)) < 10, peak
    assert np.max(np.abs(signal)) > 3000, "the note is heard"


@pytest.mark.parametrize("kind", ["sine", "square", "saw", "noise"])
def test_synthesised_waves_have_the_asked_length_level_and_decay(kind):
    pcm = synthesise(kind, 100.0, 0.5, 8000, 0.5, decay=4.0, seed=3)
    assert pcm.dtype == np.int16 and len(pcm) == 4000
    head, tail = np.abs(pcm[:400]).max(), np.abs(pcm[-400:]).max()
    assert 0.4 * 32767 < head <= 0.5 * 32767 + 1
    assert tail < head * math.exp(-4.0 * 0.4), "decays by e^-decay a second"
    assert np.array_equal(pcm, synthesise(kind, 100.0, 0.5, 8000, 0.5, decay=4.0, seed=3))


def test_noise_seeds_differ():
    assert not np.array_equal(synthesise("noise", 1, 0.1, seed=1), synthesise("noise", 1, 0.1, seed=2))


@pytest.mark.parametrize("make", [
    lambda: Sample([40000]),
    lambda: Sample([-32769]),
    lambda: Sample(np.array([0.5, 1.0])),
    lambda: Sample([[1, 2]]),
    lambda: Sample([0] * 10, loop=("forward", 5, 6)),
    lambda: Sample([0] * 10, loop=("forward", 0, 0)),
    lambda: Sample([0] * 10, loop=("reverse", 0, 4)),
    lambda: Sample([], loop=("forward", 0, 1)),
    lambda: Sample([0], volume=65),
    lambda: Sample([0], finetune=128),
    lambda: Sample([0], relative_note=96),
    lambda: Sample([0], name="x" * 23),
    lambda: Sample([0], name="é"),
    lambda: Instrument("i", [Sample([0])], volume_envelope=[(0, 64), (0, 32)]),
    lambda: Instrument("i", [Sample([0])], volume_envelope=[(5, 64)]),
    lambda: Instrument("i", [Sample([0])], volume_envelope=[(0, 65)]),
    lambda: Instrument("i", [Sample([0])], volume_envelope=[(t, 0) for t in range(13)]),
    lambda: Instrument("i", [Sample([0])], volume_sustain=0),
    lambda: Instrument("i", [Sample([0])], keymap=[1] * 96),
    lambda: Instrument("i", [[0, 1]]),
    lambda: Instrument("i", [Sample([0])], fadeout=4096),
    lambda: Instrument("i", [Sample([0])], vibrato=(4, 0, 0, 0)),
    lambda: Instrument("i", [Sample([0])], vibrato=(0, 0, 16, 0)),
    lambda: Instrument("i", [Sample([0])], vibrato=(0, 0, 0)),
    lambda: Pattern(rows=0),
    lambda: Pattern(rows=257),
    lambda: Pattern(channels=33),
    lambda: Pattern(rows=4).set(4, 0),
    lambda: Pattern(channels=4).set(0, 4),
    lambda: Pattern().set(0, 0, note=98),
    lambda: Pattern().set(0, 0, effect=36),
    lambda: Pattern().set(0, 0, param=256),
    lambda: Pattern().set(0, 0, note=True),
    lambda: Song(tempo=0),
    lambda: Song(bpm=31),
    lambda: Song(bpm=256),
    lambda: Song(bpm=1001, tempo_mode="modern"),
    lambda: Song(tempo_mode="fast"),
    lambda: Song(rows_per_beat=0),
    lambda: Song(name="x" * 21),
    lambda: Song(channels=4).add_pattern(Pattern(channels=8)),
], ids=lambda f: "")
def test_bad_values_are_refused(make):
    with pytest.raises(ValueError):
        make()


def small_song(order, restart=0, instrument_in_cell=1):
    song = Song(channels=2, restart=restart)
    song.add_instrument(Instrument("a", [Sample([0, 1, 2])]))
    pattern = Pattern(rows=16, channels=2)
    pattern.set(0, 0, note("C-4"), instrument_in_cell)
    song.add_pattern(pattern)
    song.order = order
    return song


@pytest.mark.parametrize("order, restart, instrument", [
    ([], 0, 1),  # no orders
    ([1], 0, 1),  # missing pattern
    ([0] * 257, 0, 1),  # too many orders
    ([0, 0], 2, 1),  # restart past the end
    ([0], 0, 2),  # cell names a missing instrument
])
def test_inconsistent_songs_are_refused_before_writing(tmp_path, order, restart, instrument):
    song = small_song(order, restart, instrument)
    with pytest.raises(ValueError):
        song.write(tmp_path / "bad.xm")
    assert not (tmp_path / "bad.xm").exists()


DESCRIPTION = {
    "name": "json song", "channels": 4, "tempo": 3, "bpm": 150, "restart": 0,
    "order": [0, 1, 0],
    "instruments": [
        {"name": "kick", "samples": [{"synth": "sine", "frequency": 60.0, "seconds": 0.2, "rate": 22050,
                                      "amplitude": 0.9, "decay": 12.0, "loop": None}]},
        {"name": "hat", "volume_envelope": [[0, 64], [8, 0]],
         "samples": [{"synth": "noise", "seconds": 0.05, "seed": 7, "volume": 40}]},
        {"name": "raw", "samples": [{"pcm": [0, 1000, -1000, 0], "loop": ["forward", 0, 4],
                                     "relative_note": 3, "finetune": 5}]},
    ],
    "patterns": [
        {"rows": 32, "cells": [[0, 0, "C-4", 1, 0, 0, 0], [4, 1, "F#5", 2, 32, 0, 0], [8, 2, "off", 0, 0, 0, 0],
                               [9, 3, 61, 3]]},
        {"rows": 16, "cells": []},
    ],
}


def run_cli(tmp_path, description):
    src = tmp_path / "song.json"
    src.write_text(description if isinstance(description, str) else json.dumps(description))
    out = tmp_path / "song.xm"
    result = subprocess.run([*XMWRITER, str(src), str(out)], capture_output=True, text=True, timeout=60)
    return result, out


def test_command_line_writes_the_description(tmp_path):
    result, out = run_cli(tmp_path, DESCRIPTION)
    assert result.returncode == 0, result.stderr
    module = xmreader.read_file(out)
    assert (module.name, module.channels, module.tempo, module.bpm, module.order) == (
        "json song", 4, 3, 150, [0, 1, 0])
    assert [len(p) for p in module.patterns] == [32, 16]
    rows = module.patterns[0]
    assert rows[0][0] == (note("C-4"), 1, 0, 0, 0)
    assert rows[4][1] == (note("F#5"), 2, 32, 0, 0)
    assert rows[8][2] == (KEY_OFF, 0, 0, 0, 0)
    assert rows[9][3] == (61, 3, 0, 0, 0)
    kick, hat, raw = module.instruments
    assert len(kick.samples[0].pcm) == 4410
    assert (kick.samples[0].relative_note, kick.samples[0].finetune) == tuning_for_rate(22050)
    assert hat.envelope == [(0, 64), (8, 0)] and hat.samples[0].volume == 40
    assert raw.samples[0].pcm == [0, 1000, -1000, 0]
    assert (raw.samples[0].relative_note, raw.samples[0].finetune, raw.samples[0].loop_type) == (3, 5, 1)
    info = openmpt_info(out)
    assert (info["Orders"], info["Patterns"], info["Instruments"]) == ("3", "2", "3")
    xmp_load(out)


@pytest.mark.parametrize("description", [
    "{not json",
    [1, 2],
    {**DESCRIPTION, "order": [5]},
    {**DESCRIPTION, "instruments": [{"samples": [{"synth": "triangle"}]}]},
    {**DESCRIPTION, "instruments": [{"samples": [{"frequency": 3}]}]},
    {**DESCRIPTION, "patterns": [{"rows": 4, "cells": [[4, 0, "C-4", 0]]}]},
    {**DESCRIPTION, "patterns": [{"rows": 4, "cells": [[0, 0, "Z-4", 0]]}]},
    {**DESCRIPTION, "patterns": [{"rows": 4, "cells": [[0, 0]]}]},
    {**DESCRIPTION, "channels": 40},
], ids=lambda d: "")
def test_command_line_reports_bad_descriptions(tmp_path, description):
    result, out = run_cli(tmp_path, description)
    assert result.returncode == 1
    assert "song.json" in result.stderr and "Traceback" not in result.stderr
    assert not out.exists()


def test_command_line_usage(tmp_path):
    result = subprocess.run(XMWRITER, capture_output=True, text=True, timeout=60)
    assert result.returncode == 2 and "usage" in result.stderr


def test_main_reports_an_unwritable_output(tmp_path, capsys):
    src = tmp_path / "song.json"
    src.write_text(json.dumps(DESCRIPTION))
    assert main(["xmwriter", str(src), str(tmp_path / "missing" / "out.xm")]) == 1
    assert "out.xm" in capsys.readouterr().err
