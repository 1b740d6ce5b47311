#!/usr/bin/python3
# SPDX-License-Identifier: MIT
"""Writes the sound library's test fixtures into OUTDIR: modules through the XM
writer, audio files of known length and content (WAV and a ramp by hand, the
rest converted with flac, oggenc and lame), and some damaged files.

    PYTHONPATH=support make_fixtures.py OUTDIR
"""

import os
import struct
import subprocess
import sys

import numpy as np

from redhill_support import xmwriter as xm
from redhill_support.audio_files import write_wav

RATE = 44100
# Bin 40 of a 1024-point transform at 44.1 kHz: the spectrum test's sine.
BIN_TONE_HZ = 40 * RATE / 1024
TONE_FRAMES = 110295  # 2501.02 ms: one frame less reads 2500 ms
RAMP_FRAMES = 3 * RATE


def tone_instrument(amplitude=0.5):
    """A looped sine, 64 frames a cycle, that holds as long as a note lasts."""
    cycle = np.sin(2 * np.pi * np.arange(64) / 64)
    pcm = np.round(np.tile(cycle, 100) * amplitude * 32767).astype(np.int16)
    sample = xm.Sample(pcm, loop=("forward", 0, len(pcm)))
    return xm.Instrument(samples=[sample])


def tempo_song():
    """4 orders of 16-row patterns at speed 3, 125 BPM: 60 ms a row, 0.96 s an order."""
    song = xm.Song(name="tempo", channels=2, tempo=3, bpm=125)
    song.add_instrument(tone_instrument())
    for p in range(4):
        pattern = xm.Pattern(rows=16, channels=2)
        pattern.set(0, 0, note=xm.note("C-4") + p, instrument=1)
        song.add_pattern(pattern)
    song.order = [0, 1, 2, 3]
    return song


def callback_song():
    """One 32-row pattern at speed 2, 125 BPM (40 ms a row) whose notes test the
    trigger rules; the tests hold the expected (row, instrument) list."""
    song = xm.Song(name="callbacks", channels=2, tempo=2, bpm=125)
    for _ in range(4):
        song.add_instrument(tone_instrument(amplitude=0.2))
    c4, tone_porta, tone_porta_slide, vol_tone_porta = xm.note("C-4"), 3, 5, 0xF4
    p = xm.Pattern(rows=32, channels=2)
    p.set(0, 0, note=c4, instrument=1)                     # 0
    p.set(0, 1, note=c4 + 4, instrument=2)                 # 1, same row, next channel
    p.set(2, 0, note=c4 + 2, instrument=2)                 # 1
    p.set(4, 0, note=c4 + 4)                               # 1: the channel's last
    p.set(6, 0, note=c4 + 5, instrument=3, effect=tone_porta, param=0x10)   # none
    p.set(8, 0, note=xm.KEY_OFF)                           # none
    p.set(10, 0, note=c4 + 7, instrument=1, volume=vol_tone_porta)          # none
    p.set(12, 0, note=c4 + 9, instrument=3, effect=tone_porta_slide, param=0x01)  # none
    p.set(14, 0, note=c4 + 12)                             # 2: last set under portamento
    p.set(14, 1, note=c4, instrument=3)                    # 2
    p.set(16, 0, instrument=2)                             # none: no note
    p.set(18, 0, note=c4)                                  # 1
    p.set(20, 1, note=c4, instrument=4)                    # 3
    song.add_pattern(p)
    song.order = [0]
    return song


def tempo_changes_song():
    """Rows whose lengths change as it plays: speed and BPM set mid-song (F), a
    pattern delay (EE2), a pattern break (D) and a BPM that divides no rate evenly."""
    song = xm.Song(name="tempo changes", channels=2, tempo=4, bpm=137)
    song.add_instrument(tone_instrument())
    speed_or_bpm, extended, pattern_break = 0x0F, 0x0E, 0x0D
    a = xm.Pattern(rows=24, channels=2)
    for row in range(0, 24, 3):
        a.set(row, 0, note=xm.note("C-4") + row % 12, instrument=1)
    a.set(5, 1, effect=speed_or_bpm, param=2)       # speed 2
    a.set(9, 1, effect=speed_or_bpm, param=0xB3)    # 179 BPM
    a.set(12, 1, effect=extended, param=0xE2)       # this row lasts three times as long
    a.set(15, 1, effect=speed_or_bpm, param=5)
    a.set(18, 1, effect=pattern_break, param=0x04)  # on to row 4 of the next pattern
    b = xm.Pattern(rows=12, channels=2)
    b.set(0, 0, note=xm.note("E-4"), instrument=1)
    b.set(6, 1, effect=speed_or_bpm, param=0x61)    # 97 BPM
    song.add_pattern(a)
    song.add_pattern(b)
    song.order = [0, 1, 0]
    return song


def repeating_songs():
    """Rows heard again without the position moving, 40 ms each (speed 2, 125 BPM): a pattern
    loop on row 0 (E63: row 0 four times, then notes on rows 2, 4 and 6), a one-row pattern
    and a one-row pattern that jumps to itself (B00). The last two repeat while looping."""
    songs = {}
    pattern_loop, position_jump = 0x0E, 0x0B
    for name, rows, cells in (
            ("pattern_loop", 8, [(0, dict(effect=pattern_loop, param=0x63)), (2, {}), (4, {}), (6, {})]),
            ("one_row", 1, [(0, {})]),
            ("jump_to_itself", 1, [(0, dict(effect=position_jump, param=0))])):
        song = xm.Song(name=name.replace("_", " "), channels=2, tempo=2, bpm=125)
        song.add_instrument(tone_instrument(amplitude=0.2))
        pattern = xm.Pattern(rows=rows, channels=2)
        for row, extra in cells:
            pattern.set(row, 0, note=xm.note("C-4"), instrument=1, **extra)
        song.add_pattern(pattern)
        song.order = [0]
        songs[name] = song
    return songs


def short_rows_song():
    """256 notes, one a row, in rows of 3.75 ms: the modern tempo mode of the song extension at
    16 rows a beat and 1000 BPM, at speed 3 (three ticks of 1.25 ms a row)."""
    song = xm.Song(name="short rows", channels=2, tempo=3, bpm=1000, tempo_mode="modern", rows_per_beat=16)
    song.add_instrument(tone_instrument(amplitude=0.2))
    for _ in range(4):
        pattern = xm.Pattern(rows=64, channels=2)
        for row in range(64):
            pattern.set(row, 0, note=xm.note("C-4") + row % 12, instrument=1)
        song.add_pattern(pattern)
    song.order = [0, 1, 2, 3]
    return song


def fast_song():
    """10 orders of 64-row patterns at speed 2, 250 BPM: 20 ms a row, 12.8 s in all."""
    song = xm.Song(name="fast", channels=1, tempo=2, bpm=250)
    song.add_instrument(tone_instrument())
    for p in range(10):
        pattern = xm.Pattern(rows=64, channels=1)
        pattern.set(0, 0, note=xm.note("C-4") + p, instrument=1)
        song.add_pattern(pattern)
    song.order = list(range(10))
    return song


def steady_song():
    """A note held forever at constant level, for reading the output's volume."""
    song = xm.Song(name="steady", channels=1, tempo=6, bpm=125)
    song.add_instrument(tone_instrument(amplitude=0.25))
    pattern = xm.Pattern(rows=64, channels=1)
    pattern.set(0, 0, note=xm.note("C-5"), instrument=1, volume=0x50)
    song.add_pattern(pattern)
    song.order = [0]
    return song


def click_song():
    """A click at the start of every row (speed 3, 125 BPM: 60 ms a row), 4 orders of 16
    rows, silence between: where each row starts is findable in a recording of it."""
    song = xm.Song(name="clicks", channels=1, tempo=3, bpm=125)
    burst = np.full(32, 30000, dtype=np.int16)
    song.add_instrument(xm.Instrument(samples=[xm.Sample(burst)]))
    for _ in range(4):
        pattern = xm.Pattern(rows=16, channels=1)
        for row in range(16):
            pattern.set(row, 0, note=xm.note("C-5"), instrument=1)
        song.add_pattern(pattern)
    song.order = [0, 1, 2, 3]
    return song


def header_bomb_xm(path, channels, patterns, rows):
    """An XM file of a few kilobytes whose header asks for patterns x rows x channels
    empty cells: what a loader would allocate before reading a single note."""
    head = b"Extended Module: " + b"bomb".ljust(20) + b"\x1a" + b"FastTracker v2.00   " + struct.pack("<H", 0x104)
    header = struct.pack("<IHHHHHHHH", 276, 1, 0, channels, patterns, 0, 1, 6, 125) + bytes(256)
    empty_pattern = struct.pack("<IBHH", 9, 0, rows, 0)
    with open(path, "wb") as f:
        f.write(head + header + empty_pattern * patterns)


def piped(command, path, stdin=None):
    """What `command` writes to a pipe, where it cannot go back to fix its header's sizes."""
    with open(path, "wb") as f:
        f.write(subprocess.run(command, input=stdin, check=True, stdout=subprocess.PIPE,
                               stderr=subprocess.DEVNULL).stdout)


def run(*command):
    subprocess.run(command, check=True, stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)


def main(out):
    os.makedirs(out, exist_ok=True)
    j = lambda name: os.path.join(out, name)
    tempo_song().write(j("tempo.xm"))
    callback_song().write(j("callbacks.xm"))
    steady_song().write(j("steady.xm"))
    tempo_changes_song().write(j("tempo_changes.xm"))
    for name, song in repeating_songs().items():
        song.write(j(f"{name}.xm"))
    short_rows_song().write(j("short_rows.xm"))
    fast_song().write(j("fast.xm"))
    click_song().write(j("clicks.xm"))

    # A full-scale sine centred on a spectrum bin; its length is not round.
    t = np.arange(TONE_FRAMES) / RATE
    write_wav(j("tone.wav"), np.round(np.sin(2 * np.pi * BIN_TONE_HZ * t) * 32767))
    run("flac", "--silent", "--force", "-o", j("tone.flac"), j("tone.wav"))
    run("oggenc", "--quiet", "-o", j("tone.ogg"), j("tone.wav"))
    run("lame", "--quiet", "-b", "128", j("tone.wav"), j("tone.mp3"))
    run("sox", j("tone.wav"), "-r", "32000", j("tone32k.wav"))

    # A click at the start of every 100 ms, for finding the stream time heard in a recording.
    clicks = np.zeros(4 * RATE)
    for start in range(0, len(clicks), RATE // 10):
        clicks[start:start + 32] = 30000
    write_wav(j("clicks.wav"), clicks)

    # Every sample tells its own index: 1000 + index mod 30000, never 0.
    ramp = 1000 + np.arange(RAMP_FRAMES) % 30000
    write_wav(j("ramp.wav"), ramp)
    run("flac", "--silent", "--force", "-o", j("ramp.flac"), j("ramp.wav"))

    # Noise has one best alignment: a lossy file's seek is checked against the original.
    noise = np.random.default_rng(11).uniform(-0.5, 0.5, 3 * RATE)
    write_wav(j("noise.wav"), np.round(noise * 32767))
    run("oggenc", "--quiet", "-q", "6", "-o", j("noise.ogg"), j("noise.wav"))
    run("lame", "--quiet", "-b", "192", j("noise.wav"), j("noise.mp3"))

    # Left carries the tone, right is silent: a downmix puts half of it on both sides.
    left = np.round(np.sin(2 * np.pi * 441.0 * np.arange(RATE) / RATE) * 16000)
    write_wav(j("left_only.wav"), np.stack([left, np.zeros_like(left)], axis=1).ravel(), channels=2)

    # Written to pipes: sizes the writers could not fill in (ffmpeg 0xFFFFFFFF, sox 0x7FFFF000
    # for WAV and 0x7F000008 for AIFF), all of the sound there.
    tone_pcm = open(j("tone.wav"), "rb").read()[44:]
    piped(["ffmpeg", "-loglevel", "error", "-i", j("tone.wav"), "-f", "wav", "-"], j("tone_ffmpeg_pipe.wav"))
    piped(["sox", "-t", "raw", "-r", str(RATE), "-e", "signed", "-b", "16", "-c", "1", "-", "-t", "wav", "-"],
          j("tone_sox_pipe.wav"), stdin=tone_pcm)
    piped(["sox", j("tone.wav"), "-t", "aiff", "-"], j("tone_sox_pipe.aiff"))
    run("sox", j("tone.wav"), j("tone.aiff"))

    # Songs whose headers ask for far more than any real song: 127 channels of 256 patterns
    # of 1024 rows (200 MB in a loader), and 4000 patterns (3 GB).
    header_bomb_xm(j("bomb_rows.xm"), 127, 256, 1024)
    header_bomb_xm(j("bomb_patterns.xm"), 32, 4000, 1024)
    # Right at the pattern cell limit: loads, and takes about 100 MB while it lives.
    header_bomb_xm(j("at_limits.xm"), 16, 1024, 1024)

    # At the channel limit, and past it: one empty pattern each.
    for channels in (127, 128, 129):
        header_bomb_xm(j(f"channels_{channels}.xm"), channels, 1, 4)

    # As many channels as libsndfile reads: 16 MB for each decoded block.
    write_wav(j("channels_1024.wav"), np.zeros(1024 * 200), channels=1024)

    # MP3 files libsndfile's own reader would take and complain about on standard error.
    mp3 = open(j("tone.mp3"), "rb").read()
    with open(j("tone_junk_head.mp3"), "wb") as f:
        f.write(b"\0junk" * 20 + mp3)
    with open(j("random.mp3"), "wb") as f:
        f.write(np.random.default_rng(5).integers(0, 256, 65536, dtype=np.uint8).tobytes())
    sprinkled = bytearray(mp3)
    sprinkled[1000::97] = bytes(b ^ 0x5A for b in sprinkled[1000::97])
    with open(j("tone_sprinkled.mp3"), "wb") as f:
        f.write(bytes(sprinkled))

    # Damaged and foreign files.
    open(j("empty.bin"), "wb").close()
    with open(j("random.bin"), "wb") as f:
        f.write(np.random.default_rng(7).integers(0, 256, 65536, dtype=np.uint8).tobytes())
    with open(j("text.txt"), "w") as f:
        f.write("not music\n" * 100)
    for name in ("tone.wav", "tone.flac", "tone.ogg", "tone.mp3", "tempo.xm"):
        data = open(j(name), "rb").read()
        stem, ext = os.path.splitext(name)
        for label, cut in (("head", 30), ("half", len(data) // 2)):
            with open(j(f"{stem}_{label}{ext}"), "wb") as f:
                f.write(data[:cut])


if __name__ == "__main__":
    if len(sys.argv) != 2:
        sys.exit(f"usage: {sys.argv[0]} OUTDIR")
    main(sys.argv[1])
