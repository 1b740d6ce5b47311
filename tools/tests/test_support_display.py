# SPDX-License-Identifier: MIT
"""The support package's private display, as the scripts use it: python3 -m redhill_support.display."""

import os
import signal
import subprocess

import pytest

from redhill_support.display import DisplayError, private_display
from redhill_support.processes import PYTHON

LAUNCHER = [PYTHON, "-m", "redhill_support.display"]
# Prints the display's name and its server's pid: the Xvfb started by the launcher, this
# shell's parent.
SHOW_SERVER = """echo "$DISPLAY"
for stat in /proc/[0-9]*/stat; do
  read -r pid name state parent rest < "$stat" 2>/dev/null || continue
  [ "$name" = "(Xvfb)" ] && [ "$parent" = "$PPID" ] && echo "$pid"
done"""


def running(pid):
    try:
        os.kill(pid, 0)
    except ProcessLookupError:
        return False
    return True


def server_of(output):
    name, pid = output.split()[:2]
    return name, int(pid)


@pytest.mark.parametrize("script, status", [
    ("xdpyinfo >/dev/null && exit 7", 7),  # the display answers; the command's status comes back
    ("kill -TERM $$", 128 + signal.SIGTERM),  # ended by a signal: reported as a shell would
])
def test_the_command_runs_on_a_display_of_its_own_that_is_stopped_after(script, status):
    done = subprocess.run([*LAUNCHER, "sh", "-c", f"{SHOW_SERVER}; {script}"], capture_output=True, text=True,
                          timeout=60)
    assert done.returncode == status, done.stderr
    name, pid = server_of(done.stdout)
    assert name.startswith(":") and name != os.environ.get("DISPLAY")
    assert not running(pid)


def test_displays_in_parallel_never_share_a_number():
    with private_display() as first, private_display() as second:
        assert first != second


def test_a_terminated_launcher_stops_its_display():
    with subprocess.Popen([*LAUNCHER, "sh", "-c", f"{SHOW_SERVER}; exec sleep 60"], stdout=subprocess.PIPE,
                          text=True) as launcher:
        try:
            _, pid = server_of(launcher.stdout.readline() + launcher.stdout.readline())
        finally:
            launcher.terminate()
        assert launcher.wait(timeout=30) == 128 + signal.SIGTERM
    assert not running(pid)


def test_an_xvfb_that_fails_is_reported_with_what_it_said(tmp_path, monkeypatch):
    fake = tmp_path / "Xvfb"
    fake.write_text("#!/bin/sh\necho 'no screens found' >&2\nexit 1\n")
    fake.chmod(0o755)
    monkeypatch.setenv("PATH", f"{tmp_path}:{os.environ['PATH']}")
    with pytest.raises(DisplayError, match="Xvfb did not start: no screens found"):
        with private_display():
            pass
    done = subprocess.run([*LAUNCHER, "true"], capture_output=True, text=True, timeout=60)
    assert done.returncode == 1 and "Xvfb did not start: no screens found" in done.stderr
