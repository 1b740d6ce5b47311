# SPDX-License-Identifier: MIT
"""The whole demo left to itself: it plays, fades picture and music out and ends by itself."""

import re

import numpy as np

from demo_program import rms_per_window, send_close_request

FPS_LINE = re.compile(r"FPS = [0-9]+\.[0-9]{6}")
PATTERN_LINE = re.compile(r"pattern = (-?[0-9]+)")


def test_plays_fades_and_ends_by_itself_ignoring_the_close_request(run_demo):
    run = run_demo()
    run.wait_for_line("Initializing music...")
    run.wait_for_line("pattern = 1")
    run.find_window()
    send_close_request(run)  # no window manager here: sent as one would send it
    status, output, errors, seconds = run.finish(timeout=90)

    assert status == 0, errors
    lines = output.splitlines()
    assert output.endswith("\n")
    assert lines[:2] == ["Initializing music...", "pattern = 1"]
    assert FPS_LINE.fullmatch(lines[-1]), lines
    assert float(lines[-1].split()[-1]) > 0
    # Between them, only the song's progress, each order once as it is reached.
    orders = [int(PATTERN_LINE.fullmatch(line).group(1)) for line in lines[1:-1]]
    assert orders == sorted(set(orders)), lines
    # The fade starts after 18.5 s and ends the run after 6 s more: a little over 24.5 s.
    assert 24.3 < seconds < 40.0, seconds

    # The recorded sound. SDL's disk driver paces itself loosely (more so on a busy machine),
    # so the checks follow the recording's shape rather than its clock.
    window = 0.25
    loudness = rms_per_window(run.audio(), window)
    recorded = len(loudness) * window
    assert 0.5 * seconds < recorded < 1.1 * seconds, (recorded, seconds)

    music = loudness[4:int(len(loudness) * 0.6)]
    level = np.median(music)
    assert level > 0.02, music
    assert np.mean(music > 0.005) > 0.9, music
    # It ends in silence ...
    assert np.all(loudness[-2:] < 0.01 * level), (loudness[-12:], level)
    # ... reached through a fade, not a cut: a stretch of falling, in-between levels.
    last_loud = np.flatnonzero(loudness > 0.5 * level)[-1]
    first_silent = last_loud + np.flatnonzero(loudness[last_loud:] < 0.01 * level)[0]
    fade = loudness[last_loud:first_silent]
    assert len(fade) * window >= 1.0, loudness[-30:]
    half = len(fade) // 2
    assert fade[half:].mean() < fade[:half].mean(), fade
