#!/usr/bin/python3
# SPDX-License-Identifier: MIT
"""Writes the demo's song, data/plinkplon.xm: an original A-minor tune at 136 BPM.

    PYTHONPATH=support /usr/bin/python3 tools/make_song.py [OUT.xm]

(from the repository root: the XM writer is in the support package).

The music is composed on a grid of sixteenth-note steps whose bar lines fall one row before the
pattern's: step p of a section is row p - 1 of its own order, and a section's downbeat (step 0) is
the last row of the order before. So the backbeat, steps 4 and 12 of every bar, lands on the rows
3, 11, 19, ... where the demo's sprite takes its beat pose.
"""

import os
import sys

from make_song_sounds import instruments
from redhill_support.xmwriter import KEY_OFF, Pattern, Song, note

HERE = os.path.dirname(os.path.abspath(__file__))

SPEED, BPM = 6, 136
ROWS = 64
STEPS_PER_BAR = 16
RESTART = 1

# Channels
KICK, CLAP, SNARE, HAT, OPEN_HAT, BASS, LEAD, LEAD_ECHO, ARP, ARP_ECHO, PAD1, PAD2, PAD3, PLINK, FX, TOM = range(16)
CHANNELS = 16
PADS = (PAD1, PAD2, PAD3)
PAD_PANNING = (0x50, 0x80, 0xB0)
# The mix: every volume the parts ask for is scaled by its channel's gain.
CHANNEL_GAIN = {KICK: 1.0, CLAP: 1.0, SNARE: 0.9, HAT: 1.0, OPEN_HAT: 0.9, BASS: 0.95, LEAD: 1.0, LEAD_ECHO: 1.0,
                ARP: 1.0, ARP_ECHO: 1.0, PAD1: 1.0, PAD2: 1.0, PAD3: 1.0, PLINK: 1.0, FX: 1.0, TOM: 1.0}

NAMES = ["kick", "clap", "snare", "snap", "closed hat", "open hat", "crash", "bass", "lead", "pad", "plink", "arp",
         "riser", "tom"]
INST = {name: number for number, name in enumerate(NAMES, start=1)}

# Chords: bass root, pad voicing, and four tones for arpeggios and riffs.
CHORDS = {
    "Am": ("A-1", ("A-3", "C-4", "E-4"), ("A-4", "C-5", "E-5", "A-5")),
    "F": ("F-1", ("A-3", "C-4", "F-4"), ("F-4", "A-4", "C-5", "F-5")),
    "C": ("C-2", ("G-3", "C-4", "E-4"), ("G-4", "C-5", "E-5", "G-5")),
    "G": ("G-1", ("G-3", "B-3", "D-4"), ("G-4", "B-4", "D-5", "G-5")),
    "Dm": ("D-2", ("A-3", "D-4", "F-4"), ("A-4", "D-5", "F-5", "A-5")),
    "Em": ("E-2", ("G-3", "B-3", "E-4"), ("G-4", "B-4", "E-5", "G-5")),
    "E": ("E-2", ("G#3", "B-3", "E-4"), ("G#4", "B-4", "E-5", "G#5")),
}

# Melodies: per bar, (step, note, length in steps).
VERSE = [
    [(0, "E-5", 3), (3, "E-5", 3), (6, "D-5", 2), (8, "C-5", 2), (10, "B-4", 2), (12, "C-5", 2), (14, "A-4", 2)],
    [(0, "A-4", 3), (3, "C-5", 3), (6, "F-5", 2), (8, "E-5", 2), (10, "C-5", 2), (12, "A-4", 4)],
    [(0, "G-4", 3), (3, "C-5", 3), (6, "E-5", 2), (8, "G-5", 2), (10, "E-5", 2), (12, "C-5", 2), (14, "D-5", 2)],
    [(0, "D-5", 6), (6, "B-4", 2), (8, "G-4", 2), (10, "B-4", 2), (12, "D-5", 4)],
]
VERSE_ANSWER = [
    [(0, "E-5", 3), (3, "E-5", 3), (6, "D-5", 2), (8, "C-5", 2), (10, "B-4", 2), (12, "C-5", 2), (14, "E-5", 2)],
    [(0, "F-5", 3), (3, "E-5", 3), (6, "C-5", 2), (8, "A-4", 2), (10, "C-5", 2), (12, "F-5", 2), (14, "A-5", 2)],
    [(0, "G-5", 3), (3, "E-5", 3), (6, "C-5", 2), (8, "E-5", 2), (10, "G-5", 2), (12, "E-5", 2), (14, "C-5", 2)],
    [(0, "B-4", 8), (8, "D-5", 4), (12, "G-5", 4)],
]
RISE = [
    [(0, "F-5", 6), (6, "E-5", 2), (8, "D-5", 6), (14, "E-5", 2)],
    [(0, "G-5", 6), (6, "E-5", 2), (8, "B-4", 6), (14, "E-5", 2)],
    [(0, "A-5", 6), (6, "G-5", 2), (8, "F-5", 4), (12, "A-5", 2), (14, "C-6", 2)],
    [(0, "B-5", 12), (12, "A-5", 2), (14, "G-5", 2)],
]
RISE_ANSWER = RISE[:3] + [[(0, "G#5", 8), (8, "B-5", 4), (12, "E-5", 4)]]
CHORUS = [
    [(0, "A-5", 6), (6, "G-5", 2), (8, "F-5", 4), (12, "E-5", 2), (14, "F-5", 2)],
    [(0, "G-5", 6), (6, "D-5", 2), (8, "B-4", 4), (12, "D-5", 2), (14, "G-5", 2)],
    [(0, "E-5", 6), (6, "G-5", 2), (8, "B-5", 4), (12, "A-5", 2), (14, "G-5", 2)],
    [(0, "A-5", 12), (12, "E-5", 2), (14, "G-5", 2)],
]
CHORUS_ANSWER = [
    CHORUS[0],
    [(0, "B-5", 6), (6, "A-5", 2), (8, "G-5", 4), (12, "D-5", 2), (14, "G-5", 2)],
    [(0, "G-5", 6), (6, "E-5", 2), (8, "C-5", 4), (12, "E-5", 2), (14, "G-5", 2)],
    [(0, "G#5", 8), (8, "B-5", 4), (12, "G#5", 2), (14, "E-5", 2)],
]
FINALE = [CHORUS[0], CHORUS[1], [(0, "A-5", 16)], []]

VERSE_CHORDS = ["Am", "F", "C", "G"]

# Sections, one per order: (kind, chords, melody). Order 1 is where the demo starts: a build with
# no backbeat, so the sprite stands still until the drop of order 2.
SECTIONS = [
    ("intro", VERSE_CHORDS, None),
    ("build", VERSE_CHORDS, None),
    ("drop", VERSE_CHORDS, VERSE),
    ("drop", VERSE_CHORDS, VERSE_ANSWER),
    ("rise", ["Dm", "Em", "F", "G"], None),
    ("rise", ["Dm", "Em", "F", "E"], RISE_ANSWER),
    ("chorus", ["F", "G", "Em", "Am"], CHORUS),
    ("chorus", ["F", "G", "C", "E"], CHORUS_ANSWER),
    ("breakdown", VERSE_CHORDS, None),
    ("breakdown", VERSE_CHORDS, VERSE),
    ("drop", VERSE_CHORDS, VERSE),
    ("drop", VERSE_CHORDS, VERSE_ANSWER),
    ("rise", ["Dm", "Em", "F", "G"], RISE),
    ("rise", ["Dm", "Em", "F", "E"], RISE_ANSWER),
    ("chorus", ["F", "G", "Em", "Am"], CHORUS),
    ("chorus", ["F", "G", "C", "E"], CHORUS_ANSWER),
    ("finale", ["F", "G", "Am", "Am"], FINALE),
    ("outro", VERSE_CHORDS, None),
]

ARP_ORDER = [0, 1, 2, 3, 1, 2, 3, 2]
RIFF = [(0, 3), (2, 2), (5, 1), (8, 2), (10, 3), (13, 1), (14, 2)]  # (step, chord tone); clear of the backbeat
PUMP = [0.45, 0.72, 0.9, 1.0]  # the pad ducks under each kick


def vol(level):
    return 0x10 + max(0, min(64, int(round(level))))


def transpose(name, semitones):
    return note(name) + semitones


class Timeline:
    """Cells by global step; step g sits in order (g - 1) // 64, row (g - 1) % 64."""

    def __init__(self, orders):
        self.orders = orders
        self.cells = {}

    def put(self, step, channel, number, instrument, volume=0, effect=0, param=0):
        step = max(step, 1)  # the song's very first downbeat has no row before it
        if step > self.orders * ROWS:
            return
        if 0x10 <= volume <= 0x50:
            volume = vol((volume - 0x10) * CHANNEL_GAIN[channel])
        self.cells[(step, channel)] = (number, instrument, volume, effect, param)

    def off(self, step, channel):
        if (max(step, 1), channel) not in self.cells:
            self.put(step, channel, KEY_OFF, 0)

    def patterns(self):
        out = [Pattern(rows=ROWS, channels=CHANNELS) for _ in range(self.orders)]
        for (step, channel), cell in sorted(self.cells.items()):
            out[(step - 1) // ROWS].set((step - 1) % ROWS, channel, *cell)
        return out


def is_backbeat(p):
    return p % 8 == 4


def drums(tl, base, kind, section_index):
    four_on_floor = kind in ("build", "drop", "rise", "chorus", "finale")
    for p in range(ROWS):
        g = base + p
        bar, step = divmod(p, STEPS_PER_BAR)
        finale_tail = kind == "finale" and p > 32
        if four_on_floor and p % 4 == 0 and not finale_tail:
            tl.put(g, KICK, note("C-4"), INST["kick"], vol(64))
        if kind == "build" and bar == 3 and p % 2 == 0 and p % 4:
            tl.put(g, KICK, note("C-4"), INST["kick"], vol(34 + 3 * step))  # roll into the drop
        if is_backbeat(p) and kind != "build":
            if kind in ("intro", "outro"):
                tl.put(g, CLAP, note("C-4"), INST["snap"], vol(48 if bar else 36))
            elif kind == "breakdown" or finale_tail:
                tl.put(g, CLAP, note("C-4"), INST["clap"], vol(60 if finale_tail else 50))
            else:
                tl.put(g, CLAP, note("C-4"), INST["clap"], vol(60))
                tl.put(g, SNARE, note("C-4"), INST["snare"], vol(56))
        if kind in ("build", "drop", "rise", "chorus") or (kind == "finale" and p < 32):
            if p % 4 != 2 or kind == "build":
                hat_level = [22, 30, 34, 28][p % 4] if kind != "build" else 14 + p * 0.35
                tl.put(g, HAT, note("C-4") + (2 if p % 4 == 3 else 0), INST["closed hat"], vol(hat_level))
            if p % 4 == 2 and kind != "build":
                tl.put(g, OPEN_HAT, note("C-4"), INST["open hat"], vol(40))
        if kind in ("intro", "outro", "breakdown") and p % 4 == 2:
            tl.put(g, HAT, note("D-4"), INST["closed hat"], vol(18))
    if kind in ("drop", "chorus", "rise", "finale"):
        tl.put(base, FX, note("C-4"), INST["crash"], vol(52 if kind != "rise" else 36))
    if kind == "finale":
        tl.put(base + 32, FX, note("C-4"), INST["crash"], vol(64))
        tl.put(base + 32, KICK, note("C-4"), INST["kick"], vol(64))
    second_half = section_index % 2 == 1  # the answering section of a pair leads into what follows
    if kind == "build" or (kind in ("breakdown", "rise") and second_half):
        tl.put(base + 48, FX, note("C-4"), INST["riser"], vol(60))
    if kind == "drop" and second_half:
        for p, tone in ((57, "G-4"), (58, "E-4"), (59, "D-4"), (61, "C-4"), (62, "A-3"), (63, "G-3")):
            tl.put(base + p, TOM, note(tone), INST["tom"], vol(40 + (p - 57) * 3))


BASS_RANGE = (note("E-1"), note("G#2"))


def bass_roots(plan):
    """Each bar's bass note: the chord's root in the octave nearest the last one, so the line moves
    by steps instead of leaping about."""
    previous = note("A-1")
    roots = []
    for _, (_, chords, _) in plan:
        bars = []
        for chord in chords:
            pitch_class = (note(CHORDS[chord][0]) - 1) % 12
            options = [n for n in range(BASS_RANGE[0], BASS_RANGE[1] + 1) if (n - 1) % 12 == pitch_class]
            previous = min(options, key=lambda n: (abs(n - previous), n))
            bars.append(previous)
        roots.append(bars)
    return roots


def bass_line(tl, base, kind, roots):
    if kind in ("intro", "outro"):
        return
    for p in range(ROWS):
        g = base + p
        root = roots[p // STEPS_PER_BAR]
        if kind == "breakdown":
            if p % 16 == 0:
                tl.put(g, BASS, root, INST["bass"], vol(30))
            continue
        if kind == "finale" and p >= 32:
            if p == 32:
                tl.put(g, BASS, root, INST["bass"], vol(64))
            continue
        if kind == "build":
            if p % 4 == 2:
                tl.put(g, BASS, root, INST["bass"], vol(40 + p // 4))
            continue
        if p % 4:
            octave = 12 if (p % 4 == 3 and kind == "chorus") else 0
            tl.put(g, BASS, root + octave, INST["bass"], vol([0, 42, 64, 48][p % 4]))


def pads(tl, base, kind, chords):
    # The pads duck under every kick: through the whole section, or up to the finale's closing hit.
    pumped_steps = {"drop": ROWS, "chorus": ROWS, "rise": ROWS, "finale": 33}.get(kind, 0)
    previous = None
    level = {"intro": 52, "outro": 52, "breakdown": 56, "build": 46}.get(kind, 44)
    for bar, chord in enumerate(chords):
        voicing = [note(n) for n in CHORDS[chord][1]]
        start = base + bar * STEPS_PER_BAR
        if kind == "build" and bar == 0:
            start += 1  # the demo enters here: the chord must sound on the order's first row
        for channel, pan, number in zip(PADS, PAD_PANNING, voicing):
            if previous is None or previous[PADS.index(channel)] != number or start == base + 1:
                tl.put(start, channel, number, INST["pad"], vol(level), 0x08, pan)
        previous = voicing
        for p in range(bar * STEPS_PER_BAR, min((bar + 1) * STEPS_PER_BAR, pumped_steps)):
            for channel in PADS:
                g = base + p
                n, i, _, e, prm = tl.cells.get((g, channel), (0, 0, 0, 0, 0))
                tl.put(g, channel, n, i, vol(level * PUMP[p % 4]), e, prm)
    if kind == "finale":
        for channel, number in zip(PADS, (note("G-3"), note("B-3"), note("D-4"))):
            tl.put(base + 56, channel, number, INST["pad"], vol(level))


def arpeggio(tl, base, kind, chords):
    if kind in ("rise", "finale"):
        return
    # Over the lead the arpeggio climbs an octave and steps back, so the two do not share a register.
    up = 12 if kind in ("drop", "chorus") else 0
    level = {"intro": 28, "outro": 28, "build": 34, "breakdown": 38}.get(kind, 34)
    for p in range(ROWS):
        tones = CHORDS[chords[p // STEPS_PER_BAR]][2]
        number = note(tones[ARP_ORDER[p % 8]]) + up
        swell = level * (0.5 + 0.5 * p / ROWS) if kind in ("intro", "build") else level
        tl.put(base + p, ARP, number, INST["arp"], vol(swell), 0x08, 0x60)
        tl.put(base + p + 3, ARP_ECHO, number, INST["arp"], vol(swell * 0.45), 0x08, 0xA8)


def riff(tl, base, kind, chords):
    if kind not in ("rise", "breakdown", "finale"):
        return
    level = 48 if kind == "rise" else 40
    for bar, chord in enumerate(chords):
        if kind == "finale" and bar < 2:
            continue  # the finale's riff answers its closing hit
        tones = CHORDS[chord][2]
        for step, tone in RIFF:
            p = bar * STEPS_PER_BAR + step
            tl.put(base + p, PLINK, note(tones[tone]), INST["plink"], vol(level), 0x08, 0x90)


def melody_line(tl, base, melody, level=56):
    if not melody:
        return
    for bar, phrase in enumerate(melody):
        for i, (step, name, length) in enumerate(phrase):
            g = base + bar * STEPS_PER_BAR + step
            number = note(name)
            tl.put(g, LEAD, number, INST["lead"], vol(level))
            tl.put(g + 3, LEAD_ECHO, number, INST["lead"], vol(level * 0.4), 0x08, 0x40)
            end = g + length
            follows = i + 1 < len(phrase) and step + length == phrase[i + 1][0]
            if not follows:
                tl.off(end, LEAD)
                tl.off(end + 3, LEAD_ECHO)


def compose():
    orders = len(SECTIONS)
    tl = Timeline(orders)
    # One extra section's downbeat: the last row of the song holds the start of the restart section.
    plan = list(enumerate(SECTIONS)) + [(orders, SECTIONS[RESTART])]
    roots = bass_roots(plan)
    for index, (kind, chords, melody) in plan:
        base = index * ROWS
        drums(tl, base, kind, index)
        bass_line(tl, base, kind, roots[index])
        pads(tl, base, kind, chords)
        arpeggio(tl, base, kind, chords)
        riff(tl, base, kind, chords)
        melody_line(tl, base, melody, 64 if kind in ("chorus", "finale") else 60)
    return tl


def build_song():
    song = Song(name="plinkplon", channels=CHANNELS, tempo=SPEED, bpm=BPM, restart=RESTART)
    made = instruments()
    assert [i.name.rstrip(b"\0").decode() for i in made] == NAMES
    for inst in made:
        song.add_instrument(inst)
    for pattern in compose().patterns():
        song.add_pattern(pattern)
    song.order = list(range(len(SECTIONS)))
    return song


def main(argv):
    out = argv[1] if len(argv) > 1 else os.path.join(HERE, "..", "data", "plinkplon.xm")
    build_song().write(out)
    return 0


if __name__ == "__main__":
    sys.exit(main(sys.argv))
