# SPDX-License-Identifier: MIT
# Types of the sonavox module. Boost.Python takes every argument by position only. The
# docstrings are the module's own (packaging/tests/test_stubs.py compares them).
"""Music modules and audio streams played through the tracksound library, the spectrum of the
mix, and instrument events delivered to Python.

Make one System first. File arguments are str, bytes or os.PathLike, as open() takes them.
A failure the library cannot go on from (too old, no output device, a song that does not
load) prints one line on standard output and raises SystemExit(1).
"""

import os
from typing import Callable, Self

class FFT:
    """The spectrum of the mix: 512 bins, bin k around k * 31.25 Hz (a 1024-sample transform at
    the 32000 Hz mixing rate), raw and smoothed, summed over ranges of bins.
    """
    def __init__(self) -> None:
        """FFT() -> None

        Both spectra start at zero.
        """
    def updateSpectrum(self, factor: float, /) -> None:
        """updateSpectrum(factor: float) -> None

        Takes the library's current spectrum and blends it into the smoothed one:
        smooth = smooth * (1 - factor) + factor * current, factor clamped to 0 ... 1. Without a
        spectrum from the library nothing changes. Raises ValueError when factor is NaN.
        """
    def getSpectralDensity(self, first: int, end: int, /) -> float:
        """getSpectralDensity(first: int, end: int) -> float

        The sum of the raw spectrum over bins [first, end) (31.25 Hz each), first raised to 0 and
        end lowered to 512; an empty range gives 0.0.
        """
    def getSmoothSpectralDensity(self, first: int, end: int, /) -> float:
        """getSmoothSpectralDensity(first: int, end: int) -> float

        The sum of the smoothed spectrum over bins [first, end) (31.25 Hz each), first raised to 0
        and end lowered to 512; an empty range gives 0.0.
        """

class Sound:
    """One music module loaded by System.createSound, and a context manager: leaving a with
    block closes it. A Sound made with Sound() holds nothing: its methods raise RuntimeError.
    After close() they raise ValueError.
    """
    def __init__(self) -> None:
        """Sound() -> None

        A Sound holding no module.
        """
    def play(self) -> None:
        """play() -> None

        Plays the song from its current order.
        """
    def stop(self) -> None:
        """stop() -> None

        Stops the song.
        """
    def getOrder(self) -> int:
        """getOrder() -> int

        The position playing in the order list, from 0.
        """
    def getMaxOrder(self) -> int:
        """getMaxOrder() -> int

        The number of entries in the order list.
        """
    def setOrder(self, order: int, /) -> None:
        """setOrder(order: int) -> None

        Moves the song to entry `order` of its order list, from 0.
        """
    def setInstCallback(self, callback: Callable[[int], object], /) -> None:
        """setInstCallback(callback: Callable[[int], object]) -> None

        System.update() calls callback(instrument) with the 0-based instrument (0 ... 29) of each
        note heard since; an exception it raises leaves update() with it.
        """
    def close(self) -> None:
        """close() -> None

        Stops the song and frees it with its callback and waiting events. Closing again does
        nothing; every other method of a closed Sound raises ValueError.
        """
    def __enter__(self) -> Self:
        """__enter__() -> Sound

        The Sound itself; ValueError when closed.
        """
    def __exit__(self, exc_type: object, exc_value: object, traceback: object, /) -> bool:
        """__exit__(*exc_info: object) -> bool

        Closes the Sound; returns False.
        """

class Stream:
    """An audio file (WAV, FLAC, Ogg Vorbis, MP3) decoded as it plays, from System.createStream,
    and a context manager: leaving a with block closes it. A Stream made with Stream(), or of a
    file that did not open, holds nothing: its methods raise RuntimeError. After close() they
    raise ValueError.
    """
    def __init__(self) -> None:
        """Stream() -> None

        A Stream holding nothing.
        """
    def play(self) -> None:
        """play() -> None

        Plays the stream on a free channel.
        """
    def stop(self) -> None:
        """stop() -> None

        Stops the stream.
        """
    def getTime(self) -> float:
        """getTime() -> float

        The position playing, in seconds.
        """
    def getLength(self) -> float:
        """getLength() -> float

        The length of the stream, in milliseconds.
        """
    def seek(self, seconds: float, /) -> None:
        """seek(seconds: float) -> None

        Moves to `seconds` from the start, whole milliseconds (truncated toward 0). Raises
        ValueError when seconds is NaN and OverflowError beyond the range of an int of ms.
        """
    def close(self) -> None:
        """close() -> None

        Stops the stream and closes it in the library. Closing again does nothing; every other
        method of a closed Stream raises ValueError.
        """
    def __enter__(self) -> Self:
        """__enter__() -> Stream

        The Stream itself; ValueError when closed.
        """
    def __exit__(self, exc_type: object, exc_value: object, traceback: object, /) -> bool:
        """__exit__(*exc_info: object) -> bool

        Closes the Stream; returns False.
        """

class System:
    """The sound library, started once per process: loads songs and streams and hands instrument
    events to Python on update(). Mixes at 32000 Hz.
    """
    def __init__(self, useDevice: bool, /) -> None:
        """System(useDevice: bool) -> None

        True: the default SDL audio device; False: the silent output (no sound card needed). Prints
        a line on standard output and raises SystemExit(1) when the library is too old or cannot
        start (no output device).
        """
    def createSound(self, path: str | bytes | os.PathLike[str] | os.PathLike[bytes], /) -> Sound:
        """createSound(path: str | bytes | os.PathLike) -> Sound

        Loads a music module (XM, IT, S3M, MOD ...). When it does not load, prints
        "error in createsound(<path>): <reason>" on standard output and raises SystemExit(1).
        Raises TypeError when path is not a path, ValueError when it holds a NUL.
        """
    def createStream(self, path: str | bytes | os.PathLike[str] | os.PathLike[bytes], /) -> Stream:
        """createStream(path: str | bytes | os.PathLike) -> Stream

        Opens an audio file (WAV, FLAC, Ogg Vorbis, MP3) to play as a stream; a file that does not
        open gives a Stream holding nothing. Raises TypeError when path is not a path, ValueError
        when it holds a NUL.
        """
    def update(self) -> None:
        """update() -> None

        Calls the instrument callbacks of the events heard by the start of the call, in the order
        heard; an exception a callback raises propagates, and the later events wait.
        """
    def droppedEvents(self) -> int:
        """droppedEvents() -> int

        Instrument events dropped so far, oldest first, because more than 4096 were waiting.
        """
