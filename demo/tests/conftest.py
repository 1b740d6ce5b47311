# SPDX-License-Identifier: MIT
"""Fixtures of the whole-program tests: a private display and the demo runs on it."""

import pytest

from demo_program import DEMO, SOURCE_DIR
from redhill_support.demo_process import DemoRun
from redhill_support.display import private_display


@pytest.fixture
def display():
    with private_display() as name:
        yield name


@pytest.fixture
def run_demo(display, tmp_path):
    """Starts demo runs on the test's display, sound to a file through SDL's disk driver; any
    still running at the end is killed."""
    runs = []

    def start(binary=DEMO, cwd=SOURCE_DIR, env=None):
        run = DemoRun([binary], display, cwd=cwd, audio_file=tmp_path / "audio.raw", env=env)
        runs.append(run)
        return run

    yield start
    for run in runs:
        run.close()
