# SPDX-License-Identifier: MIT
"""The demo as a process: SIGINT and SIGTERM end it like any program, and closed standard
descriptors at the start never let the X connection take their place."""

import os
import re
import signal

import pytest

from demo_program import DEMO

FPS_LINE = re.compile(r"FPS = [0-9]+\.[0-9]{6}")


# Well before the fade: a run the signal did not end would go on for another 20 s.
@pytest.mark.parametrize("number", [signal.SIGINT, signal.SIGTERM], ids=["SIGINT", "SIGTERM"])
def test_signal_ends_the_run_at_once(run_demo, number):
    run = run_demo()
    run.wait_for_line("pattern = 1")
    run.process.send_signal(number)
    status, output, errors, _ = run.finish(timeout=5)
    assert status == -number, (status, output, errors)


def closing_wrapper(tmp_path, descriptors):
    """An executable that starts the demo, as the same process, with the descriptors closed."""
    script = tmp_path / "closed.sh"
    closes = " ".join(f"{fd}>&-" for fd in descriptors)
    script.write_text(f'#!/bin/sh\nexec "{DEMO}" {closes}\n')
    script.chmod(0o755)
    return script


@pytest.mark.parametrize("descriptors", [(0, 1, 2), (1,)], ids=["all three", "standard output"])
def test_closed_standard_descriptors_become_dev_null(run_demo, tmp_path, descriptors):
    run = run_demo(binary=closing_wrapper(tmp_path, descriptors))
    run.find_window()  # the frame loop runs: the song has started and the pictures loaded
    targets = {fd: os.readlink(f"/proc/{run.process.pid}/fd/{fd}") for fd in descriptors}
    run.key("Escape")
    status, output, errors, _ = run.finish(timeout=15)

    assert targets == {fd: "/dev/null" for fd in descriptors}
    assert status == 0, errors
    if 2 not in descriptors:
        assert "X Error" not in errors and "XIO" not in errors, errors
