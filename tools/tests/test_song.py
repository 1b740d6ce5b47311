# SPDX-License-Identifier: MIT
"""The demo's song as committed: read back from data/plinkplon.xm and played by real players."""

import os
import subprocess

import numpy as np
import pytest

import xmreader
from redhill_support.paths import SOURCE_DIR
from redhill_support.processes import PYTHON

TOOLS = os.path.join(SOURCE_DIR, "tools")
SONG = os.path.join(SOURCE_DIR, "data", "plinkplon.xm")
ACCENTS = {"clap", "snare", "snap"}  # the instruments that mark the sprite's beat
DEMO_START_ORDER = 1
END_ORDER, END_ROW = 16, 31


@pytest.fixture(scope="module")
def song():
    return xmreader.read_file(SONG)


def accent_numbers(song):
    return {n for n, inst in enumerate(song.instruments, start=1) if inst.name in ACCENTS}


def test_layout_the_demo_relies_on(song):
    assert len(song.order) >= 17
    assert len(song.patterns[song.order[END_ORDER]]) > END_ROW
    assert song.restart < len(song.order)
    assert 8 <= len(song.instruments) < 30
    used = {cell[1] for pattern in song.patterns for row in pattern for cell in row if cell[1]}
    assert used <= set(range(1, 30))
    assert used == set(range(1, len(song.instruments) + 1)), "every instrument is heard"
    names = {inst.name for inst in song.instruments}
    assert {"kick", "bass", "lead", "pad", "arp"} <= names and names & ACCENTS
    for inst in song.instruments:
        assert inst.samples and all(np.abs(s.pcm).max() > 16000 for s in inst.samples), inst.name


def test_accents_fall_on_the_sprites_beat_rows(song):
    accents = accent_numbers(song)
    assert accents
    for position, index in enumerate(song.order):
        rows = {r for r, row in enumerate(song.patterns[index]) if any(cell[1] in accents for cell in row)}
        if position == DEMO_START_ORDER:
            assert rows == set(), "the sprite rests through the demo's first order"
        else:
            expected = {r for r in range(len(song.patterns[index])) if r % 8 == 3}
            assert rows == expected, f"order {position}"


def test_order_1_pattern_is_its_own(song):
    # Accent-free only holds if no other order plays the same pattern.
    assert song.order.count(song.order[DEMO_START_ORDER]) == 1


def test_players_load_it_without_complaint():
    info = subprocess.run(["openmpt123", "--info", SONG], capture_output=True, text=True, timeout=60)
    assert info.returncode == 0 and info.stderr == ""
    assert "warn" not in info.stdout.lower()
    loaded = subprocess.run(["xmp", "--load-only", "-v", SONG], capture_output=True, text=True, timeout=60)
    text = (loaded.stdout + loaded.stderr).lower()
    assert loaded.returncode == 0 and "error" not in text and "warn" not in text


def row_seconds(song):
    # The player runs whole frames a tick; the fraction it drops adds up over a song.
    return int(44100 * 2.5 / song.bpm) * song.tempo / 44100


def order_seconds(song, orders):
    return sum(len(song.patterns[song.order[i]]) for i in range(orders)) * row_seconds(song)


@pytest.fixture(scope="module")
def audio(tmp_path_factory):
    """The whole song as stereo float frames at 44100 Hz, one pass, as the player renders it."""
    out = tmp_path_factory.mktemp("render") / "song.xm"
    out.write_bytes(open(SONG, "rb").read())
    subprocess.run(["openmpt123", "--render", "--samplerate", "44100", "--output-type", "wav", "--float",
                    "-q", "--force", str(out)], check=True, capture_output=True, timeout=600)
    raw = subprocess.run(["sox", str(out) + ".wav", "-t", "f32", "-"], capture_output=True, check=True,
                         timeout=120).stdout
    return np.frombuffer(raw, dtype=np.float32).reshape(-1, 2)


def window(audio, start, length):
    return audio[int(round(start * 44100)):int(round((start + length) * 44100))]


def test_the_demos_25_seconds_are_loud_and_never_clip(audio, song):
    part = window(audio, order_seconds(song, DEMO_START_ORDER), 25)
    assert len(part) == 25 * 44100
    peak = np.abs(part).max()
    assert 10 ** (-4.5 / 20) < peak < 1.0, peak
    rms = np.sqrt((part.reshape(25, 44100, 2) ** 2).mean(axis=(1, 2)))
    assert rms.min() > 0.05, "no gap in the music"


def test_the_whole_song_never_clips(audio):
    assert np.abs(audio).max() < 1.0


@pytest.mark.parametrize("order", [o for o in range(len(xmreader.read_file(SONG).order)) if o != DEMO_START_ORDER])
def test_accent_rows_are_heard_as_hits(audio, song, order):
    # Each accent row starts a burst of 1-5 kHz energy well above the row before it.
    rows = len(song.patterns[song.order[order]])
    part = window(audio, order_seconds(song, order), rows * row_seconds(song)).mean(axis=1)
    frame = int(round(row_seconds(song) * 44100))
    band = []
    for r in range(rows):
        chunk = part[r * frame: r * frame + 2048]
        spectrum = np.abs(np.fft.rfft(chunk * np.hanning(len(chunk))))
        freqs = np.fft.rfftfreq(len(chunk), 1 / 44100)
        band.append(spectrum[(freqs > 1000) & (freqs < 5000)].sum())
    for r in range(3, rows, 8):
        assert band[r] > 1.3 * band[r - 1], (r, band[r - 1], band[r])


def test_generator_reproduces_the_committed_file(tmp_path):
    out = tmp_path / "again.xm"
    subprocess.run([PYTHON, os.path.join(TOOLS, "make_song.py"), str(out)], check=True, timeout=300)
    assert out.read_bytes() == open(SONG, "rb").read()


# (instrument, note played, expected fundamental in Hz, analysis window in seconds)
PITCHED = [
    ("bass", "A-2", 110.0, (0.02, 0.3)),
    ("lead", "A-4", 440.0, (0.1, 0.9)),
    ("pad", "A-3", 220.0, (0.1, 1.7)),  # seven voices a hertz apart: a long look resolves the middle one
    ("plink", "A-5", 880.0, (0.15, 0.6)),
    ("arp", "A-4", 440.0, (0.0, 0.25)),
]


@pytest.mark.parametrize("name, played, frequency, span", PITCHED, ids=[p[0] for p in PITCHED])
def test_pitched_instruments_play_in_tune(tmp_path, song, name, played, frequency, span):
    # Each instrument as stored in the song, alone in a one-note module, as the player sounds it.
    from redhill_support import xmwriter
    inst = next(i for i in song.instruments if i.name == name)
    stored = inst.samples[0]
    loop = None
    if stored.loop_type:
        loop = ({1: "forward", 2: "pingpong"}[stored.loop_type], stored.loop_start, stored.loop_length)
    sample = xmwriter.Sample(np.array(stored.pcm, dtype=np.int16), relative_note=stored.relative_note,
                             finetune=stored.finetune, loop=loop)
    probe = xmwriter.Song(channels=2, tempo=song.tempo, bpm=song.bpm)
    probe.add_instrument(xmwriter.Instrument(samples=[sample]))
    pattern = xmwriter.Pattern(rows=16, channels=2)
    pattern.set(0, 0, xmwriter.note(played), 1)
    probe.add_pattern(pattern)
    probe.order = [0]
    path = tmp_path / "probe.xm"
    probe.write(path)
    subprocess.run(["openmpt123", "--render", "--samplerate", "44100", "--output-type", "wav", "--float", "-q",
                    "--force", str(path)], check=True, capture_output=True, timeout=120)
    raw = subprocess.run(["sox", str(path) + ".wav", "-t", "f32", "-c", "1", "-"], capture_output=True,
                         check=True, timeout=60).stdout
    signal = np.frombuffer(raw, dtype=np.float32)[int(span[0] * 44100):int(span[1] * 44100)]
    spectrum = np.abs(np.fft.rfft(signal * np.hanning(len(signal)), 16 * len(signal)))
    freqs = np.fft.rfftfreq(16 * len(signal), 1 / 44100)

    def strongest(low, high):
        band = (freqs > low) & (freqs < high)
        i = np.argmax(np.where(band, spectrum, 0))
        return freqs[i], spectrum[i]

    peak, level = strongest(frequency * 0.8, frequency * 1.25)
    assert abs(1200 * np.log2(peak / frequency)) < 15, peak
    _, below = strongest(frequency * 0.4, frequency * 0.6)
    assert below < 0.4 * level, "the note is not an octave low"
