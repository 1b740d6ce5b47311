# SPDX-License-Identifier: MIT
"""Fixtures of the sonavox test files: the System they share and the songs they play."""

import pytest

import sonavox
from sonavox_support import write_song


# One System for the whole run, shared by every file.
@pytest.fixture(scope="session")
def system():
    return sonavox.System(False)


@pytest.fixture
def load_song(system):
    """createSound for callables that refer to their own Sound: the callback registry holds
    the callable, so at the end each one is replaced to let the song be freed, and its events
    with it, rather than play on into the next test."""
    sounds = []

    def load(path):
        sounds.append(system.createSound(path))
        return sounds[-1]

    yield load
    for sound in sounds:
        sound.setInstCallback(lambda instrument: None)


@pytest.fixture
def scale_song(tmp_path):
    """Rows play instruments 1..5 in turn, for plenty of orders."""
    return write_song(tmp_path / "scale.xm", [1, 2, 3, 4, 5, 0, 0, 0], orders=40)
