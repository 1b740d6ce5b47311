# SPDX-License-Identifier: MIT
"""The demo's fatal start-up problems: one line each on standard output and exit status 1."""

import re

import pytest

from demo_program import OLD_LIBRARY_DEMO, song_data_but_the_song

FAILURES = {
    "display unreachable": dict(
        env={"DISPLAY": ":4095"},
        output=re.compile(r"Could not initialize SDL/OpenGL: [^\n\x1b]+\n")),
    "no display": dict(
        env={"DISPLAY": None},
        output=re.compile(r"Could not initialize SDL/OpenGL: [^\n\x1b]+\n")),
    "no sound device": dict(
        env={"SDL_AUDIODRIVER": "no_such_audio_driver"},
        output="Initializing music...\nFMOD init error: Error initializing output device.\n"),
    "missing song": dict(
        cwd=song_data_but_the_song,
        output="Initializing music...\nFMOD load error: File not found\n"),
    "sound library too old": dict(
        binary=OLD_LIBRARY_DEMO,
        output="Initializing music...\n"
               "Error: You are using the wrong DLL version!  You should be using FMOD 3.75\n"),
}


@pytest.mark.parametrize("case", FAILURES.values(), ids=FAILURES.keys())
def test_prints_one_line_and_exits_1(run_demo, tmp_path, case):
    options = {key: value for key, value in case.items() if key in ("env", "binary")}
    if "cwd" in case:
        options["cwd"] = case["cwd"](tmp_path)
    run = run_demo(**options)
    status, output, errors, _ = run.finish(timeout=30)

    assert status == 1, (output, errors)
    expected = case["output"]
    if isinstance(expected, re.Pattern):
        assert expected.fullmatch(output), output
    else:
        assert output == expected
