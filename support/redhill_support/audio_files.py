# SPDX-License-Identifier: MIT
"""Audio files written by hand for the tests: 16-bit WAV of given samples, and a sine to fill one."""

import wave

import numpy as np


def write_wav(path, frames, *, channels=1, rate=44100):
    """Writes 16-bit samples, channels interleaved, to a WAV file; returns its path as a string."""
    with wave.open(str(path), "wb") as out:
        out.setnchannels(channels)
        out.setsampwidth(2)
        out.setframerate(rate)
        out.writeframes(np.asarray(frames, dtype="<i2").tobytes())
    return str(path)


def sine(seconds, frequency=1000.0, *, amplitude=0.5, rate=44100):
    """`seconds` of a sine at `amplitude` of full scale, as 16-bit samples."""
    t = np.arange(round(seconds * rate)) / rate
    return np.round(amplitude * np.sin(2 * np.pi * frequency * t) * 32767).astype("<i2")
