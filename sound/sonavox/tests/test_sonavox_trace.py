# SPDX-License-Identifier: MIT
"""The lines the module prints as its objects are made, played and destroyed."""

import pytest

from redhill_support.audio_files import sine, write_wav
from redhill_support.processes import run_python
from sonavox_support import write_song


TRACE_SCRIPT = """
import sys, sonavox
song, audio = sys.argv[1], sys.argv[2]
def mark(name):
    print("--", name, flush=True)
mark("system"); system = sonavox.System(False)
mark("createSound"); sound = system.createSound(song)
mark("setInstCallback"); sound.setInstCallback(print)
mark("play"); sound.play()
mark("stop"); sound.stop()
mark("del sound"); del sound
mark("Sound()"); empty = sonavox.Sound()
mark("del empty sound"); del empty
mark("not kept"); system.createSound(song).play()
mark("createStream"); stream = system.createStream(audio)
mark("stream play"); stream.play()
mark("stream stop"); stream.stop()
mark("del stream"); del stream
mark("Stream()"); empty = sonavox.Stream()
mark("del empty stream"); del empty
mark("update"); system.update()
mark("end")
"""


def trace_sections(stdout):
    sections, name = {}, None
    for line in stdout.splitlines():
        if line.startswith("-- "):
            name = line[3:]
            sections[name] = []
        else:
            sections[name].append(line)
    return sections


@pytest.fixture(scope="module")
def traces(tmp_path_factory):
    folder = tmp_path_factory.mktemp("trace")
    song = write_song(folder / "song.xm", [1, 0, 2, 0])
    audio = write_wav(folder / "tone.wav", sine(0.5))
    result = run_python(TRACE_SCRIPT, song, audio)
    assert result.returncode == 0, result.stderr
    return trace_sections(result.stdout)


def assert_hand_over(lines, made, destroyed):
    """One `made` line first, then only whole destructor traces of temporaries."""
    assert lines[0] == made and lines.count(made) == 1
    rest = lines[1:]
    assert len(rest) % len(destroyed) == 0
    for i in range(0, len(rest), len(destroyed)):
        assert rest[i:i + len(destroyed)] == destroyed


def test_create_sound_prints_its_construction_before_any_temporary_stops(traces):
    assert_hand_over(traces["createSound"], "fmodSound(a);", ["stopsound()", "~fmodSound()"])


def test_create_stream_prints_its_construction_and_never_stopsound(traces):
    assert_hand_over(traces["createStream"], "fmodStream(a);", ["~fmodStream()"])


@pytest.mark.parametrize("section, lines", [
    ("system", []),
    ("setInstCallback", ["setinstcallback"]),
    ("play", ["playsound()"]),
    ("stop", ["stopsound()"]),
    ("del sound", ["stopsound()", "~fmodSound()"]),
    ("Sound()", ["fmodSound()"]),
    ("del empty sound", ["stopsound()", "~fmodSound()"]),
    ("stream play", []),
    ("stream stop", []),
    ("del stream", ["~fmodStream()"]),
    ("Stream()", ["fmodStream()"]),
    ("del empty stream", ["~fmodStream()"]),
    ("update", []),
    ("end", []),
])
def test_trace_lines(traces, section, lines):
    assert traces[section] == lines


def test_sound_not_kept_prints_play_then_its_destruction(traces):
    lines = traces["not kept"]
    assert_hand_over(lines[:lines.index("playsound()")], "fmodSound(a);", ["stopsound()", "~fmodSound()"])
    assert lines[lines.index("playsound()"):] == ["playsound()", "stopsound()", "~fmodSound()"]
