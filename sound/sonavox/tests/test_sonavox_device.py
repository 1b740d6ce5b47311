# SPDX-License-Identifier: MIT
"""System(True) on SDL's dummy driver, and a second System."""

from redhill_support.processes import run_python
from sonavox_support import write_song


DEVICE_SCRIPT = """
import sys, time, sonavox
system = sonavox.System(True)
sound = system.createSound(sys.argv[1])
received = []
sound.setInstCallback(received.append)
sound.play()
deadline = time.monotonic() + 10
while len(received) < 8 and time.monotonic() < deadline:
    system.update()
    time.sleep(0.01)
sys.stderr.write("received %r\\n" % received[:8])
"""


def test_device_output_plays_and_delivers_events(tmp_path):
    song = write_song(tmp_path / "song.xm", [1, 2, 3, 0], orders=40)
    result = run_python(DEVICE_SCRIPT, song, env={"SDL_AUDIODRIVER": "dummy"})
    assert result.returncode == 0, result.stderr
    assert "received [0, 1, 2, 0, 1, 2, 0, 1]" in result.stderr


SECOND_SYSTEM_SCRIPT = """
import sys, time, sonavox
system = sonavox.System(False)
sound = system.createSound(sys.argv[1])
received = []
sound.setInstCallback(received.append)
sound.play()
again = sonavox.System(False)
deadline = time.monotonic() + 10
while len(received) < 6 and time.monotonic() < deadline:
    again.update()
    time.sleep(0.01)
del system
sys.stderr.write("received %r order %d\\n" % (received[:6], sound.getOrder()))
"""


def test_second_system_starts_again_and_keeps_playing(scale_song):
    result = run_python(SECOND_SYSTEM_SCRIPT, scale_song)
    assert result.returncode == 0, result.stdout + result.stderr
    assert "received [0, 1, 2, 3, 4, 0]" in result.stderr
