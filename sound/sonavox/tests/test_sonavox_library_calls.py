# SPDX-License-Identifier: MIT
"""The module's calls into the sound library, seen through a preloaded recorder."""

import re

import pytest

from redhill_support.audio_files import sine, write_wav
from redhill_support.processes import run_python
from sonavox_support import with_call_log, write_song


CALLS_SCRIPT = """
import sys, sonavox
song, audio, flag = sys.argv[1], sys.argv[2], sys.argv[3] == "True"
def mark(name):
    sys.stderr.write("-- " + name + "\\n")
mark("System"); system = sonavox.System(flag)
mark("update"); system.update()
sound = system.createSound(song)
mark("play"); sound.play()
mark("play again"); sound.play()
mark("setOrder(-1)"); sound.setOrder(-1)
mark("setOrder(3)"); sound.setOrder(3)
mark("open stream"); stream = system.createStream(audio)
mark("stream play"); stream.play()
for seconds in (2.0, 1.9999, -0.5, 0.0004, -0.0004, 2.5):
    mark("seek(%r)" % seconds); stream.seek(seconds)
mark("createStream"); system.createStream(audio)
mark("end")
"""


@pytest.fixture(scope="module", params=[False, True], ids=["silent", "device"])
def calls(request, tmp_path_factory):
    folder = tmp_path_factory.mktemp("calls")
    song = write_song(folder / "song.xm", [1, 0, 2, 0], orders=8)
    audio = write_wav(folder / "tone.wav", sine(3.0))
    result = run_python(CALLS_SCRIPT, song, audio, request.param,
                        env=with_call_log({"SDL_AUDIODRIVER": "dummy"}))
    assert result.returncode == 0, result.stdout + result.stderr
    sections, name = {}, None
    for line in result.stderr.splitlines():
        if line.startswith("-- "):
            name = line[3:]
            sections[name] = []
        elif re.match(r"(FSOUND|FMUSIC)_\w+\(", line):
            sections[name].append(line)
    return request.param, sections


def test_system_checks_version_then_chooses_output_then_starts_the_fft(calls):
    use_device, sections = calls
    output = [] if use_device else ["FSOUND_SetOutput(0)"]
    assert sections["System"] == ["FSOUND_GetVersion()", *output, "FSOUND_Init(32000, 64, 1)",
                                  "FSOUND_DSP_GetFFTUnit()", "FSOUND_DSP_SetActive(fft, 1)"]


@pytest.mark.parametrize("section, expected", [
    ("update", ["FSOUND_Update()"]),
    ("play", [f"FMUSIC_SetInstCallback({i})" for i in range(30)] + ["FMUSIC_PlaySong()"]),
    ("play again", [f"FMUSIC_SetInstCallback({i})" for i in range(30)] + ["FMUSIC_PlaySong()"]),
    ("setOrder(-1)", ["FMUSIC_SetOrder(-1)"]),
    ("setOrder(3)", ["FMUSIC_SetOrder(3)"]),
    ("stream play", ["FSOUND_Stream_Play(-1)"]),
    ("seek(2.0)", ["FSOUND_Stream_SetTime(2000)"]),
    ("seek(1.9999)", ["FSOUND_Stream_SetTime(1999)"]),
    ("seek(-0.5)", ["FSOUND_Stream_SetTime(-500)"]),
    ("seek(0.0004)", ["FSOUND_Stream_SetTime(0)"]),
    ("seek(-0.0004)", ["FSOUND_Stream_SetTime(0)"]),
    ("seek(2.5)", ["FSOUND_Stream_SetTime(2500)"]),
    ("createStream", ["FSOUND_Stream_Open(131376, 0, 0)"]),
])
def test_library_receives_arguments_unchanged(calls, section, expected):
    assert calls[1][section] == expected


@pytest.mark.parametrize("seconds, error", [
    (float("nan"), ValueError),
    (float("inf"), OverflowError),
    (-float("inf"), OverflowError),
    (2147484.0, OverflowError),
    (-2147484.0, OverflowError),
])
def test_seek_refuses_positions_without_a_millisecond_value(system, tmp_path, seconds, error):
    stream = system.createStream(write_wav(tmp_path / "tone.wav", sine(0.5)))
    with pytest.raises(error):
        stream.seek(seconds)
