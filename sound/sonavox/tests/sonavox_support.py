# SPDX-License-Identifier: MIT
"""What the sonavox test files share: XM songs and audio files made here, a fresh interpreter
with the call recorder preloaded, and waiting on the module's threads."""

import os
import subprocess
import time

import numpy as np

import sonavox
from redhill_support import xmwriter

CALL_LOG = os.environ.get("SONAVOX_CALL_LOG")
BINS = 512
BIN_HZ = 32000 / 1024  # the module mixes at 32 kHz; the spectrum covers 1024 samples
ROW_SECONDS = 2 * 2.5 / 200  # tempo 2, 200 bpm
REPORTED = 30  # instruments whose events are reported
KEPT_EVENTS = 4096  # events kept waiting at most
MIX_AHEAD_SECONDS = 0.2  # more than the silent output mixes ahead of what is heard


def write_song(path, rows, *, instruments=None, orders=1, tempo=2, bpm=200):
    """An XM whose pattern plays, on row r, the 1-based instrument rows[r] (0: nothing) on
    channel 0; every order entry plays that one pattern."""
    count = instruments or max(rows)
    relative, finetune = xmwriter.tuning_for_rate(44100)
    song = xmwriter.Song(channels=2, tempo=tempo, bpm=bpm)
    for number in range(count):
        pcm = xmwriter.synthesise("sine", 220.0 * (1 + number % 4), 0.05, decay=30.0)
        sample = xmwriter.Sample(pcm, relative_note=relative, finetune=finetune)
        song.add_instrument(xmwriter.Instrument(samples=[sample]))
    pattern = xmwriter.Pattern(rows=len(rows), channels=2)
    for row, instrument in enumerate(rows):
        if instrument:
            pattern.set(row, 0, note=xmwriter.note("C-4"), instrument=instrument)
    song.add_pattern(pattern)
    song.order = [0] * orders
    song.write(path)
    return str(path)


def write_numbered_song(path, *, orders, rows=1, channels=1, tempo=1, bpm=250, **song_options):
    """An XM whose notes are numbered in the order they play, row by row and channel by
    channel: note k plays instrument k % 30 + 1, so the events read 0, 1, ..., 29, 0, ...
    Each order has a pattern of its own, so note k plays in order k // (rows * channels).
    song_options go to xmwriter.Song (tempo_mode, rows_per_beat)."""
    relative, finetune = xmwriter.tuning_for_rate(44100)
    song = xmwriter.Song(channels=channels, tempo=tempo, bpm=bpm, **song_options)
    for number in range(REPORTED):
        pcm = xmwriter.synthesise("sine", 220.0 * (1 + number % 4), 0.02, decay=60.0)
        song.add_instrument(xmwriter.Instrument(samples=[
            xmwriter.Sample(pcm, relative_note=relative, finetune=finetune)]))
    for order in range(orders):
        pattern = xmwriter.Pattern(rows=rows, channels=channels)
        for row in range(rows):
            for channel in range(channels):
                number = (order * rows + row) * channels + channel
                pattern.set(row, channel, note=xmwriter.note("C-4"), instrument=number % REPORTED + 1)
        song.add_pattern(pattern)
    song.order = list(range(orders))
    song.write(path)
    return str(path)


def numbered(count, first=0):
    """The events of notes first .. first + count - 1 of a numbered song."""
    return [(first + k) % REPORTED for k in range(count)]


def write_ogg(path, seconds, frequency=1000.0):
    subprocess.run(["sox", "-n", "-r", "44100", "-c", "1", str(path), "synth", str(seconds),
                    "sine", str(frequency)], check=True)
    return str(path)


def with_call_log(env):
    """`env` for run_python with the call-recording library preloaded."""
    assert CALL_LOG, "SONAVOX_CALL_LOG names the call-recording library (set by ctest)"
    environment = dict(env)
    # After the sanitizer runtimes in that build (ASan must come first) and whatever else is preloaded.
    environment["LD_PRELOAD"] = " ".join(filter(None, [os.environ.get("REDHILL_SANITIZER_PRELOAD"),
                                                       environment.get("LD_PRELOAD", os.environ.get("LD_PRELOAD")),
                                                       CALL_LOG]))
    return environment


def wait_until(predicate, timeout=10.0, step=0.01):
    deadline = time.monotonic() + timeout
    while time.monotonic() < deadline:
        if predicate():
            return True
        time.sleep(step)
    return predicate()


def pump(system, received, count, timeout=10.0):
    """Calls update() until `received` holds at least `count` events."""
    def enough():
        system.update()
        return len(received) >= count
    return wait_until(enough, timeout)


def bins(fft, query):
    return np.array([query(fft, b, b + 1) for b in range(BINS)], dtype=np.float32)


def raw_bins(fft):
    return bins(fft, sonavox.FFT.getSpectralDensity)


def smooth_bins(fft):
    return bins(fft, sonavox.FFT.getSmoothSpectralDensity)


def float32_sum(values):
    total = np.float32(0)
    for v in values:
        total = np.float32(total + v)
    return float(total)
