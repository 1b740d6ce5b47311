# SPDX-License-Identifier: MIT
"""Memory and lifetime under load."""

import os
import re

from redhill_support.audio_files import sine, write_wav
from redhill_support.processes import run_python
from sonavox_support import write_song


CYCLES_SCRIPT = """
import collections, os, sys, sonavox
song, audio, cycles = sys.argv[1], sys.argv[2], int(sys.argv[3])
system = sonavox.System(False)
heard = collections.deque(maxlen=16)
live = collections.deque()

def rss():
    with open("/proc/self/statm") as f:
        return int(f.read().split()[1]) * os.sysconf("SC_PAGE_SIZE")

def cycle():
    sound = system.createSound(song)
    sound.setInstCallback(heard.append)
    sound.play()
    stream = system.createStream(audio)
    stream.play()
    live.append((sound, stream))
    if len(live) > 8:
        live.popleft()
    system.update()

def settled():
    live.clear()
    system.update()
    return rss(), len(os.listdir("/proc/self/fd")), len(os.listdir("/proc/self/task"))

for _ in range(300):
    cycle()
base = settled()
for _ in range(cycles):
    cycle()
end = settled()
sys.stderr.write("growth %d files %d threads %d heard %d\\n"
                 % (end[0] - base[0], end[1] - base[1], end[2] - base[2], len(heard)))
"""


def test_thousands_of_cycles_keep_memory_and_files_flat(tmp_path):
    song = write_song(tmp_path / "song.xm", [1, 2, 3, 4], orders=40, tempo=1, bpm=255)
    audio = write_wav(tmp_path / "tone.wav", sine(2.0))
    # Few malloc arenas, so that memory freed by the library's short-lived threads is reused
    # rather than held per thread: what is left is growth. A leaked song costs tens of kB a cycle.
    result = run_python(CYCLES_SCRIPT, song, audio, 3000, env={"MALLOC_ARENA_MAX": "2"}, timeout=600)
    assert result.returncode == 0, result.stderr[-2000:]
    growth, files, threads, heard = map(int, re.search(
        r"growth (-?\d+) files (-?\d+) threads (-?\d+) heard (\d+)", result.stderr).groups())
    assert (files, threads) == (0, 0)
    if not os.environ.get("REDHILL_SANITIZER_PRELOAD"):  # ASan keeps freed memory in quarantine
        assert growth < 24 * 2**20, f"resident memory grew by {growth} bytes"
    assert heard > 0
