#!/usr/bin/python3
# SPDX-License-Identifier: MIT
"""Writes FastTracker 2 XM modules (version 0x0104) from Python objects or a JSON description.

    PYTHONPATH=support /usr/bin/python3 -m redhill_support.xmwriter DESCRIPTION.json OUT.xm
"""

import json
import math
import struct
import sys

import numpy as np

KEY_OFF = 97
MAX_NOTE = 96
MAX_CHANNELS = 32
MAX_PATTERNS = 256
MAX_INSTRUMENTS = 128
MAX_ORDERS = 256
MAX_ENVELOPE_POINTS = 12
MAX_EFFECT = 35  # 'Z' in the tracker's 0-9A-Z effect column
XM_VERSION = 0x0104
TRACKER_NAME = "redhill xmwriter"

# Sizes as FastTracker 2 writes them; loaders skip by these.
HEADER_SIZE = 276
PATTERN_HEADER_SIZE = 9
INSTRUMENT_HEADER_SIZE = 263
SAMPLE_HEADER_SIZE = 40

# Rate at which a sample with no relative note and no finetune plays note C-4.
C4_RATE = 8363.0

_NOTE_STEPS = {"C": 0, "D": 2, "E": 4, "F": 5, "G": 7, "A": 9, "B": 11}
_LOOP_TYPES = {"forward": 1, "pingpong": 2}
# The tempo modes of the song extension some trackers append after the instruments: classic rows
# last speed * 2.5 s / BPM; modern rows last 60 s / (BPM * rows per beat), whatever the speed.
TEMPO_MODES = {"classic": 0, "alternative": 1, "modern": 2}
MAX_EXTENDED_BPM = 1000


def _check_int(value, low, high, what):
    if isinstance(value, bool) or not isinstance(value, (int, np.integer)):
        raise ValueError(f"{what} must be an integer, got {value!r}")
    if not low <= value <= high:
        raise ValueError(f"{what} must be in {low}..{high}, got {value}")
    return int(value)


def _check_name(name, length, what):
    if not isinstance(name, str):
        raise ValueError(f"{what} must be text, got {name!r}")
    try:
        raw = name.encode("ascii")
    except UnicodeEncodeError:
        raise ValueError(f"{what} must be ASCII: {name!r}") from None
    if len(raw) > length:
        raise ValueError(f"{what} is longer than {length} characters: {name!r}")
    return raw.ljust(length, b"\0")


def note(name):
    """XM note number of a name such as 'C-4', 'A#3' or 'Bb2' (1 = C-0 ... 96 = B-7)."""
    if not isinstance(name, str) or len(name) != 3:
        raise ValueError(f"note name must look like 'C-4' or 'A#3', got {name!r}")
    letter, accidental, octave = name[0].upper(), name[1], name[2]
    if letter not in _NOTE_STEPS or accidental not in "-#b" or not octave.isdigit():
        raise ValueError(f"note name must look like 'C-4' or 'A#3', got {name!r}")
    step = _NOTE_STEPS[letter] + {"-": 0, "#": 1, "b": -1}[accidental]
    number = int(octave) * 12 + step + 1
    if not 1 <= number <= MAX_NOTE:
        raise ValueError(f"note {name!r} is outside C-0..B-7")
    return number


def tuning_for_rate(rate):
    """(relative_note, finetune) that make note C-4 play a sample at `rate` frames a second."""
    if not rate > 0:
        raise ValueError(f"sample rate must be positive, got {rate!r}")
    semitones = 12.0 * math.log2(rate / C4_RATE)
    relative = int(round(semitones))
    finetune = int(round((semitones - relative) * 128.0))
    if finetune > 127:
        relative, finetune = relative + 1, finetune - 128
    if not -96 <= relative <= 95:
        raise ValueError(f"sample rate {rate} is outside what XM can tune")
    return relative, finetune


class Sample:
    """16-bit sample data with its playback settings."""

    def __init__(self, pcm, name="", volume=64, finetune=0, panning=128, relative_note=0, loop=None):
        data = np.asarray(pcm)
        if data.ndim != 1:
            raise ValueError("pcm must be one-dimensional")
        if data.size and data.dtype.kind not in "iu":
            raise ValueError(f"pcm must hold integers, got {data.dtype}")
        if data.size and (data.min() < -32768 or data.max() > 32767):
            raise ValueError("pcm values must be in -32768..32767")
        self.pcm = data.astype(np.int16)
        self.name = _check_name(name, 22, "sample name")
        self.volume = _check_int(volume, 0, 64, "sample volume")
        self.finetune = _check_int(finetune, -128, 127, "finetune")
        self.panning = _check_int(panning, 0, 255, "panning")
        self.relative_note = _check_int(relative_note, -96, 95, "relative note")
        self.loop_type, self.loop_start, self.loop_length = 0, 0, 0
        if loop is not None:
            if not isinstance(loop, (tuple, list)) or len(loop) != 3 or loop[0] not in _LOOP_TYPES:
                raise ValueError(f"loop must be None or ('forward'|'pingpong', start, length), got {loop!r}")
            frames = len(self.pcm)
            start = _check_int(loop[1], 0, frames, "loop start")
            length = _check_int(loop[2], 1, frames - start, "loop length")
            self.loop_type, self.loop_start, self.loop_length = _LOOP_TYPES[loop[0]], start, length

    def header(self):
        return struct.pack(
            "<IIIBbBBbB22s",
            2 * len(self.pcm), 2 * self.loop_start, 2 * self.loop_length,
            self.volume, self.finetune, self.loop_type | 0x10, self.panning,
            self.relative_note, 0, self.name)

    def data(self):
        # Each frame is stored as the difference from the one before, wrapping at 16 bits.
        values = self.pcm.astype(np.int32)
        deltas = np.diff(values, prepend=0) & 0xFFFF
        return deltas.astype("<u2").tobytes()


class Instrument:
    """A set of samples sharing one volume envelope; every key plays the sample its keymap names."""

    def __init__(self, name="", samples=(), volume_envelope=None, fadeout=0,
                 volume_sustain=None, keymap=None, vibrato=None):
        self.name = _check_name(name, 22, "instrument name")
        self.samples = list(samples)
        if len(self.samples) > 16:
            raise ValueError("an instrument holds at most 16 samples")
        for s in self.samples:
            if not isinstance(s, Sample):
                raise ValueError(f"samples must be Sample objects, got {s!r}")
        self.fadeout = _check_int(fadeout, 0, 0xFFF, "fadeout")
        self.envelope = []
        if volume_envelope is not None:
            points = list(volume_envelope)
            if not 1 <= len(points) <= MAX_ENVELOPE_POINTS:
                raise ValueError(f"volume envelope needs 1..{MAX_ENVELOPE_POINTS} points")
            last = -1
            for point in points:
                if len(point) != 2:
                    raise ValueError(f"envelope point must be (tick, value), got {point!r}")
                tick = _check_int(point[0], 0, 0xFFFF, "envelope tick")
                value = _check_int(point[1], 0, 64, "envelope value")
                if tick <= last:
                    raise ValueError("envelope ticks must rise")
                last = tick
                self.envelope.append((tick, value))
            if self.envelope[0][0] != 0:
                raise ValueError("the envelope's first point must be at tick 0")
        self.sustain = None
        if volume_sustain is not None:
            if not self.envelope:
                raise ValueError("a sustain point needs a volume envelope")
            self.sustain = _check_int(volume_sustain, 0, len(self.envelope) - 1, "sustain point")
        self.keymap = [0] * MAX_NOTE if keymap is None else list(keymap)
        if len(self.keymap) != MAX_NOTE:
            raise ValueError(f"keymap needs {MAX_NOTE} entries")
        for k in self.keymap:
            _check_int(k, 0, max(len(self.samples) - 1, 0), "keymap entry")
        # Auto-vibrato: (waveform 0..3, sweep, depth 0..15, rate 0..63) as the tracker stores them.
        self.vibrato = (0, 0, 0, 0)
        if vibrato is not None:
            if len(vibrato) != 4:
                raise ValueError("vibrato must be (type, sweep, depth, rate)")
            self.vibrato = (_check_int(vibrato[0], 0, 3, "vibrato type"), _check_int(vibrato[1], 0, 255, "vibrato sweep"),
                            _check_int(vibrato[2], 0, 15, "vibrato depth"), _check_int(vibrato[3], 0, 63, "vibrato rate"))

    def to_bytes(self):
        points = bytearray(48)
        for i, (tick, value) in enumerate(self.envelope):
            struct.pack_into("<HH", points, 4 * i, tick, value)
        envelope_type = (1 if self.envelope else 0) | (2 if self.sustain is not None else 0)
        header = struct.pack("<I22sBH", INSTRUMENT_HEADER_SIZE, self.name, 0, len(self.samples))
        header += struct.pack("<I", SAMPLE_HEADER_SIZE)
        header += bytes(self.keymap)
        header += bytes(points) + bytes(48)
        header += struct.pack("<BBBBBBBBBB", len(self.envelope), 0, self.sustain or 0, 0, 0, 0, 0, 0,
                              envelope_type, 0)
        header += struct.pack("<BBBBH", *self.vibrato, self.fadeout)
        header += bytes(INSTRUMENT_HEADER_SIZE - len(header))
        return header + b"".join(s.header() for s in self.samples) + b"".join(s.data() for s in self.samples)


class Pattern:
    """A grid of rows × channels cells: note, instrument, volume column, effect, parameter."""

    def __init__(self, rows=64, channels=8):
        self.rows = _check_int(rows, 1, 256, "pattern rows")
        self.channels = _check_int(channels, 1, MAX_CHANNELS, "pattern channels")
        self.cells = np.zeros((self.rows, self.channels, 5), dtype=np.uint8)

    def set(self, row, channel, note=0, instrument=0, volume=0, effect=0, param=0):
        row = _check_int(row, 0, self.rows - 1, "row")
        channel = _check_int(channel, 0, self.channels - 1, "channel")
        self.cells[row, channel] = (
            _check_int(note, 0, KEY_OFF, "note"),
            _check_int(instrument, 0, MAX_INSTRUMENTS, "instrument"),
            _check_int(volume, 0, 255, "volume column"),
            _check_int(effect, 0, MAX_EFFECT, "effect"),
            _check_int(param, 0, 255, "effect parameter"))

    def get(self, row, channel):
        """(note, instrument, volume, effect, param) of one cell."""
        return tuple(int(v) for v in self.cells[row, channel])

    def packed(self):
        out = bytearray()
        for cell in self.cells.reshape(-1, 5):
            mask = 0
            for bit, value in enumerate(cell):
                if value:
                    mask |= 1 << bit
            out.append(0x80 | mask)
            out.extend(int(v) for v in cell if v)
        return bytes(out)

    def to_bytes(self):
        data = self.packed()
        return struct.pack("<IBHH", PATTERN_HEADER_SIZE, 0, self.rows, len(data)) + data


class Song:
    """A whole module: order list, patterns and instruments."""

    def __init__(self, name="", channels=8, tempo=6, bpm=125, restart=0, tempo_mode=None, rows_per_beat=None):
        """tempo_mode ('classic', 'alternative', 'modern') or rows_per_beat write the song extension,
        which also carries a BPM above the header's 255."""
        self.name = _check_name(name, 20, "song name")
        self.channels = _check_int(channels, 1, MAX_CHANNELS, "channels")
        self.tempo = _check_int(tempo, 1, 31, "tempo")
        if tempo_mode is not None and tempo_mode not in TEMPO_MODES:
            raise ValueError(f"tempo mode must be one of {sorted(TEMPO_MODES)}, got {tempo_mode!r}")
        self.tempo_mode = tempo_mode
        self.rows_per_beat = None if rows_per_beat is None else _check_int(rows_per_beat, 1, 255, "rows per beat")
        extended = tempo_mode is not None or rows_per_beat is not None
        self.bpm = _check_int(bpm, 32, MAX_EXTENDED_BPM if extended else 255, "bpm")
        self.restart = _check_int(restart, 0, MAX_ORDERS - 1, "restart")
        self.order = []
        self.patterns = []
        self.instruments = []

    def add_instrument(self, instrument):
        if not isinstance(instrument, Instrument):
            raise ValueError(f"expected an Instrument, got {instrument!r}")
        if len(self.instruments) == MAX_INSTRUMENTS:
            raise ValueError(f"a song holds at most {MAX_INSTRUMENTS} instruments")
        self.instruments.append(instrument)
        return len(self.instruments)

    def add_pattern(self, pattern):
        if not isinstance(pattern, Pattern):
            raise ValueError(f"expected a Pattern, got {pattern!r}")
        if pattern.channels != self.channels:
            raise ValueError(f"pattern has {pattern.channels} channels, the song {self.channels}")
        if len(self.patterns) == MAX_PATTERNS:
            raise ValueError(f"a song holds at most {MAX_PATTERNS} patterns")
        self.patterns.append(pattern)
        return len(self.patterns) - 1

    def _check(self):
        if not 1 <= len(self.order) <= MAX_ORDERS:
            raise ValueError(f"order list needs 1..{MAX_ORDERS} entries")
        for index in self.order:
            _check_int(index, 0, len(self.patterns) - 1, "order entry")
        if self.restart >= len(self.order):
            raise ValueError("restart position is past the end of the order list")
        for number, pattern in enumerate(self.patterns):
            if pattern.channels != self.channels:
                raise ValueError(f"pattern {number} has {pattern.channels} channels, the song {self.channels}")
            used = pattern.cells[:, :, 1]
            if used.max(initial=0) > len(self.instruments):
                raise ValueError(f"pattern {number} uses instrument {used.max()}, the song has {len(self.instruments)}")

    def to_bytes(self):
        self._check()
        head = b"Extended Module: " + self.name + b"\x1a" + _check_name(TRACKER_NAME, 20, "tracker")
        head += struct.pack("<HI", XM_VERSION, HEADER_SIZE)
        head += struct.pack("<HHHHHHHH", len(self.order), self.restart, self.channels,
                            len(self.patterns), len(self.instruments), 1, self.tempo, min(self.bpm, 255))
        head += bytes(self.order).ljust(256, b"\0")
        parts = [head]
        parts.extend(p.to_bytes() for p in self.patterns)
        parts.extend(i.to_bytes() for i in self.instruments)
        parts.append(self._extension())
        return b"".join(parts)

    def _extension(self):
        """The song extension: 'MPTS' reversed, then fields of a reversed four-letter code, a
        16-bit size and a little-endian value. Nothing when the song needs none."""
        if self.tempo_mode is None and self.rows_per_beat is None:
            return b""
        fields = [(b"..TD", self.bpm)]
        if self.tempo_mode is not None:
            fields.append((b"..MT", TEMPO_MODES[self.tempo_mode]))
        if self.rows_per_beat is not None:
            fields.append((b".BPR", self.rows_per_beat))
        return b"STPM" + b"".join(code + struct.pack("<HI", 4, value) for code, value in fields)

    def write(self, path):
        data = self.to_bytes()
        with open(path, "wb") as f:
            f.write(data)


# JSON descriptions

def synthesise(kind, frequency, seconds, rate=44100, amplitude=0.8, decay=0.0, seed=0):
    """16-bit PCM of a plain waveform with an exponential decay of `decay` per second."""
    if kind not in ("sine", "square", "saw", "noise"):
        raise ValueError(f"unknown synth kind {kind!r}")
    if not seconds > 0 or not rate > 0 or not frequency > 0:
        raise ValueError("seconds, rate and frequency must be positive")
    if not 0.0 <= amplitude <= 1.0 or decay < 0:
        raise ValueError("amplitude must be in 0..1 and decay not negative")
    t = np.arange(int(round(seconds * rate))) / rate
    phase = (t * frequency) % 1.0
    if kind == "sine":
        wave = np.sin(2 * np.pi * phase)
    elif kind == "square":
        wave = np.where(phase < 0.5, 1.0, -1.0)
    elif kind == "saw":
        wave = 2.0 * phase - 1.0
    else:
        wave = np.random.default_rng(seed).uniform(-1.0, 1.0, len(t))
    wave = wave * amplitude * np.exp(-decay * t)
    return np.round(wave * 32767).astype(np.int16)


def _field(obj, key, default, kinds, what):
    value = obj.get(key, default)
    if not isinstance(value, kinds) or isinstance(value, bool):
        raise ValueError(f"{what}: '{key}' has the wrong type: {value!r}")
    return value


def _sample_from_json(desc):
    if not isinstance(desc, dict):
        raise ValueError(f"sample must be an object, got {desc!r}")
    number = (int, float)
    rate = _field(desc, "rate", 44100, number, "sample")
    if "pcm" in desc:
        pcm = desc["pcm"]
        if not isinstance(pcm, list):
            raise ValueError("sample: 'pcm' must be a list of integers")
    elif "synth" in desc:
        pcm = synthesise(desc["synth"], _field(desc, "frequency", 440.0, number, "sample"),
                         _field(desc, "seconds", 0.5, number, "sample"), rate,
                         _field(desc, "amplitude", 0.8, number, "sample"),
                         _field(desc, "decay", 0.0, number, "sample"),
                         _field(desc, "seed", 0, int, "sample"))
    else:
        raise ValueError("sample needs 'synth' or 'pcm'")
    # Unless told otherwise, tune the sample so that C-4 plays it at its own rate.
    relative, finetune = tuning_for_rate(rate)
    loop = desc.get("loop")
    return Sample(pcm, name=desc.get("name", ""), volume=desc.get("volume", 64),
                  finetune=desc.get("finetune", finetune), panning=desc.get("panning", 128),
                  relative_note=desc.get("relative_note", relative),
                  loop=tuple(loop) if isinstance(loop, list) else loop)


def _cell_note(value):
    if isinstance(value, str):
        return KEY_OFF if value.lower() == "off" else note(value)
    return value


def song_from_description(desc):
    """A Song built from the JSON description's decoded object."""
    if not isinstance(desc, dict):
        raise ValueError("description must be a JSON object")
    song = Song(name=desc.get("name", ""), channels=desc.get("channels", 8), tempo=desc.get("tempo", 6),
                bpm=desc.get("bpm", 125), restart=desc.get("restart", 0))
    for inst in desc.get("instruments", []):
        if not isinstance(inst, dict):
            raise ValueError(f"instrument must be an object, got {inst!r}")
        song.add_instrument(Instrument(
            name=inst.get("name", ""), samples=[_sample_from_json(s) for s in inst.get("samples", [])],
            volume_envelope=inst.get("volume_envelope"), fadeout=inst.get("fadeout", 0),
            volume_sustain=inst.get("volume_sustain"), vibrato=inst.get("vibrato")))
    for pat in desc.get("patterns", []):
        if not isinstance(pat, dict):
            raise ValueError(f"pattern must be an object, got {pat!r}")
        pattern = Pattern(rows=pat.get("rows", 64), channels=song.channels)
        for cell in pat.get("cells", []):
            if not isinstance(cell, list) or not 3 <= len(cell) <= 7:
                raise ValueError(f"cell must be [row, channel, note, instrument, volume, effect, param], got {cell!r}")
            row, channel, value, *rest = cell
            pattern.set(row, channel, _cell_note(value), *rest)
        song.add_pattern(pattern)
    order = desc.get("order", [])
    if not isinstance(order, list):
        raise ValueError("order must be a list")
    song.order = order
    song.to_bytes()  # validates the whole song before anything is written
    return song


def main(argv):
    if len(argv) != 3:
        print(f"usage: {argv[0]} DESCRIPTION.json OUT.xm", file=sys.stderr)
        return 2
    try:
        with open(argv[1], encoding="utf-8") as f:
            desc = json.load(f)
        data = song_from_description(desc).to_bytes()
    except (OSError, ValueError) as e:
        print(f"{argv[0]}: {argv[1]}: {e}", file=sys.stderr)
        return 1
    try:
        with open(argv[2], "wb") as f:
            f.write(data)
    except OSError as e:
        print(f"{argv[0]}: {argv[2]}: {e}", file=sys.stderr)
        return 1
    return 0


if __name__ == "__main__":
    sys.exit(main(sys.argv))
