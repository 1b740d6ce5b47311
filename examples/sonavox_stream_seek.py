#!/usr/bin/python3
# SPDX-License-Identifier: MIT
"""Plays an audio file as a stream, seeks half-way through and prints the time as it plays.

    PYTHONPATH=build/python /usr/bin/python3 examples/sonavox_stream_seek.py [audio.wav] [--seconds 4] [--seek S] [--silent]

Without a file it plays a tone of its own that steps up in pitch each second, so the jump is
heard. --silent (or SONAVOX_SILENT=1) plays through the silent output, without a sound card.
"""

import argparse
import array
import math
import os
import tempfile
import time
import wave
from pathlib import Path

import sonavox

RATE = 44100
TICK_SECONDS = 0.25


def write_steps(path, seconds=8):
    """A mono 16-bit WAV: second k is a sine of 220 * 2 ** (k / 12) Hz."""
    samples = array.array("h", (round(12000 * math.sin(2 * math.pi * 220 * 2 ** (n // RATE / 12) * n / RATE))
                                for n in range(seconds * RATE)))
    with wave.open(str(path), "wb") as out:
        out.setnchannels(1)
        out.setsampwidth(2)
        out.setframerate(RATE)
        out.writeframes(samples.tobytes())
    return path


def play(system, path, seconds, seek):
    with system.createStream(path) as stream:
        length = stream.getLength() / 1000  # getLength is in milliseconds, getTime in seconds
        target = length / 2 if seek is None else seek
        print(f"{path}: {length:.2f} s")
        stream.play()
        start = time.monotonic()
        seeked = False
        while (elapsed := time.monotonic() - start) < seconds:
            if not seeked and elapsed >= seconds / 2:
                print(f"seek to {target:.2f} s")
                stream.seek(target)
                seeked = True
            system.update()
            print(f"time {stream.getTime():.3f} s", flush=True)
            time.sleep(TICK_SECONDS)


def main():
    parser = argparse.ArgumentParser(description=__doc__.splitlines()[0])
    parser.add_argument("audio", nargs="?", type=Path, help="WAV, FLAC, Ogg Vorbis or MP3 (default: a tone of its own)")
    parser.add_argument("--seconds", type=float, default=4.0, help="how long to play (default: %(default)s)")
    parser.add_argument("--seek", type=float, help="where to jump, in seconds (default: half the length)")
    parser.add_argument("--silent", action="store_true", default=bool(os.environ.get("SONAVOX_SILENT")),
                        help="no sound card: the silent output")
    args = parser.parse_args()

    system = sonavox.System(not args.silent)
    if args.audio is not None:
        play(system, args.audio, args.seconds, args.seek)
        return
    with tempfile.TemporaryDirectory() as folder:
        play(system, write_steps(Path(folder) / "steps.wav"), args.seconds, args.seek)


if __name__ == "__main__":
    main()
