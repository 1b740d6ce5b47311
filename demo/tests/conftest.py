"""Fixtures of the whole-program tests: a private display and the demo runs on it."""

import pytest

from demo_program import DemoRun, private_display


@pytest.fixture
def display():
    with private_display() as name:
        yield name


@pytest.fixture
def run_demo(display, tmp_path):
    """Starts demo runs on the test's display; any still running at the end is killed."""
    runs = []

    def start(**kwargs):
        run = DemoRun(display, tmp_path, **kwargs)
        runs.append(run)
        return run

    yield start
    for run in runs:
        run.kill()
