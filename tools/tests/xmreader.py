# SPDX-License-Identifier: MIT
"""A small, independent XM reader for tests: parses a module file back into plain Python values."""

import struct
from dataclasses import dataclass, field

import numpy as np


@dataclass
class SampleData:
    name: str
    volume: int
    finetune: int
    panning: int
    relative_note: int
    loop_type: int  # 0 none, 1 forward, 2 ping-pong
    loop_start: int  # frames
    loop_length: int  # frames
    pcm: list


@dataclass
class InstrumentData:
    name: str
    keymap: list
    envelope: list  # (tick, value) points
    envelope_type: int
    sustain: int
    fadeout: int
    vibrato: tuple = (0, 0, 0, 0)
    samples: list = field(default_factory=list)


@dataclass
class Module:
    name: str
    tracker: str
    version: int
    channels: int
    tempo: int
    bpm: int
    restart: int
    flags: int
    order: list
    patterns: list  # each a list of rows, each a list of (note, instrument, volume, effect, param)
    instruments: list


def _text(raw):
    return raw.rstrip(b"\0 ").decode("ascii")


def _unpack_pattern(data, rows, channels):
    cells, pos = [], 0
    while pos < len(data):
        first = data[pos]
        pos += 1
        if first & 0x80:
            cell = []
            for bit in range(5):
                if first & (1 << bit):
                    cell.append(data[pos])
                    pos += 1
                else:
                    cell.append(0)
        else:
            cell = [first, *data[pos:pos + 4]]
            pos += 4
        cells.append(tuple(cell))
    if not data:
        cells = [(0, 0, 0, 0, 0)] * (rows * channels)
    if len(cells) != rows * channels:
        raise ValueError(f"pattern holds {len(cells)} cells, expected {rows * channels}")
    return [cells[r * channels:(r + 1) * channels] for r in range(rows)]


def _undelta16(raw):
    # A running sum in 16 bits wraps exactly as the deltas were made.
    return np.frombuffer(raw, dtype="<i2").cumsum(dtype=np.int16).tolist()


def read(data):
    if data[:17] != b"Extended Module: " or data[37] != 0x1A:
        raise ValueError("not an XM module")
    name, tracker = _text(data[17:37]), _text(data[38:58])
    version, header_size = struct.unpack_from("<HI", data, 58)
    length, restart, channels, npatterns, ninstruments, flags, tempo, bpm = struct.unpack_from("<8H", data, 64)
    order = list(data[80:80 + length])
    pos = 60 + header_size

    patterns = []
    for _ in range(npatterns):
        size, packing, rows, packed = struct.unpack_from("<IBHH", data, pos)
        pos += size
        patterns.append(_unpack_pattern(data[pos:pos + packed], rows, channels))
        pos += packed

    instruments = []
    for _ in range(ninstruments):
        size, raw_name, _type, nsamples = struct.unpack_from("<I22sBH", data, pos)
        inst = InstrumentData(_text(raw_name), [], [], 0, 0, 0)
        if nsamples:
            sample_header_size = struct.unpack_from("<I", data, pos + 29)[0]
            inst.keymap = list(data[pos + 33:pos + 129])
            points = struct.unpack_from("<24H", data, pos + 129)
            npoints = data[pos + 225]
            inst.envelope = [(points[2 * i], points[2 * i + 1]) for i in range(npoints)]
            inst.sustain = data[pos + 227]
            inst.envelope_type = data[pos + 233]
            inst.vibrato = tuple(data[pos + 235:pos + 239])
            inst.fadeout = struct.unpack_from("<H", data, pos + 239)[0]
        pos += size
        headers = []
        for _ in range(nsamples):
            headers.append(struct.unpack_from("<IIIBbBBbB22s", data, pos))
            pos += sample_header_size
        for length_bytes, loop_start, loop_length, volume, finetune, kind, pan, rel, _res, sname in headers:
            if not kind & 0x10:
                raise ValueError("reader only handles 16-bit samples")
            pcm = _undelta16(data[pos:pos + length_bytes])
            if len(pcm) * 2 != length_bytes:
                raise ValueError("sample data cut short")
            pos += length_bytes
            inst.samples.append(SampleData(_text(sname), volume, finetune, pan, rel, kind & 3,
                                           loop_start // 2, loop_length // 2, pcm))
        instruments.append(inst)
    if pos != len(data):
        raise ValueError(f"{len(data) - pos} bytes left over after the last instrument")
    return Module(name, tracker, version, channels, tempo, bpm, restart, flags, order, patterns, instruments)


def read_file(path):
    with open(path, "rb") as f:
        return read(f.read())
