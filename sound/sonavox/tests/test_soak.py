# SPDX-License-Identifier: MIT
"""sonavox under a long run: Python threads call every method at random while two songs and
two streams play on the silent output, replacing them, setting callbacks that drop their own
song, and delivering events. SONAVOX_SOAK_SECONDS sets the length (default 20)."""

import os
import re
import subprocess
import sys

import numpy as np

from redhill_support import xmwriter
from redhill_support.audio_files import sine, write_wav
from redhill_support.processes import run_python

SECONDS = float(os.environ.get("SONAVOX_SOAK_SECONDS", "20"))

SOAK_SCRIPT = r"""
import faulthandler, math, os, random, sys, threading, time
import sonavox

songs, streams, seconds, seed = sys.argv[1:3], sys.argv[3:5], float(sys.argv[5]), int(sys.argv[6])
MAX_ORDERS = 8         # the longer song's order count
STREAM_SECONDS = 2.5   # both streams' length
STALL_SECONDS = 30.0

def rss():
    with open("/proc/self/statm") as f:
        return int(f.read().split()[1]) * os.sysconf("SC_PAGE_SIZE")

def counts():
    return len(os.listdir("/proc/self/fd")), len(os.listdir("/proc/self/task"))

system = sonavox.System(False)
fft = sonavox.FFT()
base_files, base_tasks = counts()
faults = []
events = [0]
lock = threading.Lock()  # guards the slots: a slot is replaced whole, never half-built
sounds = [system.createSound(path) for path in songs]
playing = [system.createStream(path) for path in streams]
for playable in sounds + playing:
    playable.play()
del playable

def fault(text):
    if len(faults) < 20:
        sys.stderr.write("soak fault: %s\n" % text)
    faults.append(text)

def on_event(instrument):
    events[0] += 1
    if not isinstance(instrument, int) or not 0 <= instrument < 30:
        fault("event instrument %r" % (instrument,))
    if events[0] % 499 == 0:  # now and then a callable replaces a song, maybe its own
        with lock:
            i = random.randrange(2)
            sounds[i] = system.createSound(songs[i])
            sounds[i].play()

def ignore(instrument):
    pass

def check_density(value):
    if not math.isfinite(value) or value < 0:
        fault("spectral density %r" % value)

def step(rng):
    i = rng.randrange(2)
    with lock:
        sound, stream = sounds[i], playing[i]
    op = rng.randrange(16)
    if op == 0: sound.play()
    elif op == 1 and rng.random() < 0.3: sound.stop()
    elif op == 2:
        order = sound.getOrder()
        if not 0 <= order < MAX_ORDERS: fault("order %d" % order)
    elif op == 3:
        if not 1 <= sound.getMaxOrder() <= MAX_ORDERS: fault("order count %d" % sound.getMaxOrder())
    elif op == 4: sound.setOrder(rng.randrange(-1, MAX_ORDERS + 2))
    elif op == 5: sound.setInstCallback(on_event if rng.random() < 0.7 else ignore)
    elif op == 6 and rng.random() < 0.1:
        fresh = system.createSound(songs[i])
        fresh.setInstCallback(on_event)
        fresh.play()
        with lock:
            sounds[i] = fresh
    elif op == 7: stream.play()
    elif op == 8 and rng.random() < 0.3: stream.stop()
    elif op == 9: stream.seek(rng.uniform(-0.5, STREAM_SECONDS + 0.5))
    elif op == 10:
        t = stream.getTime()
        if not 0 <= t <= STREAM_SECONDS + 0.01: fault("stream time %r" % t)
    elif op == 11:
        if abs(stream.getLength() - STREAM_SECONDS * 1000) > 1: fault("stream length %r" % stream.getLength())
    elif op == 12 and rng.random() < 0.1:
        fresh = system.createStream(streams[i])
        fresh.play()
        with lock:
            playing[i] = fresh
    elif op == 13:
        fft.updateSpectrum(rng.uniform(-0.5, 1.5))
        check_density(fft.getSpectralDensity(rng.randrange(-10, 520), rng.randrange(-10, 520)))
        check_density(fft.getSmoothSpectralDensity(0, 512))
    elif op == 14: system.update()
    else: time.sleep(rng.random() * 0.002)

calls = [0, 0, 0]
stop = threading.Event()

def worker(n):
    rng = random.Random(seed + n)
    while not stop.is_set():
        try:
            step(rng)
        except Exception as error:  # nothing here has a reason to raise
            fault("%s: %r" % (type(error).__name__, error))
        calls[n] += 1

threads = [threading.Thread(target=worker, args=(n,)) for n in range(len(calls))]
for t in threads:
    t.start()
start = time.monotonic()
warm = None
last, moved = list(calls), time.monotonic()
while time.monotonic() - start < seconds:
    time.sleep(0.25)
    if warm is None and time.monotonic() - start >= min(10.0, seconds / 4):
        warm = rss()
    if all(c != l for c, l in zip(calls, last)):
        moved = time.monotonic()
    last = list(calls)
    if time.monotonic() - moved > STALL_SECONDS:
        sys.stderr.write("soak: a thread has not returned for %.0f s\n" % STALL_SECONDS)
        faulthandler.dump_traceback()
        os._exit(3)
stop.set()
for t in threads:
    t.join()

# Everything dropped: the library's threads and files go with them.
with lock:
    sounds.clear()
    playing.clear()
system.update()
end = rss()
# A joined thread may linger in /proc for a moment after join returns.
deadline = time.monotonic() + 5
while counts() != (base_files, base_tasks) and time.monotonic() < deadline:
    time.sleep(0.05)
files, tasks = counts()
sys.stderr.write("soak seed %d calls %d events %d growth %d files %d threads %d faults %d\n"
                 % (seed, sum(calls), events[0], end - warm, files - base_files, tasks - base_tasks, len(faults)))
"""


def write_song(path, orders):
    """Notes on every other row of a fast song, each on its own instrument."""
    relative, finetune = xmwriter.tuning_for_rate(44100)
    song = xmwriter.Song(channels=2, tempo=2, bpm=250)
    for number in range(4):
        pcm = xmwriter.synthesise("sine", 220.0 * (1 + number), 0.05, decay=30.0)
        song.add_instrument(xmwriter.Instrument(samples=[xmwriter.Sample(pcm, relative_note=relative, finetune=finetune)]))
    pattern = xmwriter.Pattern(rows=16, channels=2)
    for row in range(0, 16, 2):
        pattern.set(row, row % 4 // 2, note=xmwriter.note("C-4"), instrument=1 + row // 2 % 4)
    song.add_pattern(pattern)
    song.order = [0] * orders
    song.write(str(path))
    return str(path)


def test_random_calls_from_python_threads_while_songs_and_streams_play(tmp_path):
    songs = [write_song(tmp_path / "eight.xm", 8), write_song(tmp_path / "three.xm", 3)]
    # As long as STREAM_SECONDS in the script.
    wav = write_wav(tmp_path / "tone.wav", np.repeat(sine(2.5, 440.0, amplitude=0.3), 2), channels=2)
    ogg = tmp_path / "tone.ogg"
    subprocess.run(["oggenc", "--quiet", "-o", str(ogg), wav], check=True)
    result = run_python(
        SOAK_SCRIPT, *songs, wav, ogg, SECONDS, int.from_bytes(os.urandom(4), "little"), timeout=SECONDS + 300,
        # Few malloc arenas, so memory freed by short-lived threads is reused: what is left is growth.
        env={"MALLOC_ARENA_MAX": "2"})
    sys.stderr.write(result.stderr[-3000:])
    assert result.returncode == 0, result.stderr[-3000:]
    found = re.search(r"soak seed (\d+) calls (\d+) events (\d+) growth (-?\d+) "
                      r"files (-?\d+) threads (-?\d+) faults (\d+)", result.stderr)
    assert found, result.stderr[-3000:]
    seed, calls, events, growth, files, tasks, faults = map(int, found.groups())
    assert faults == 0, f"seed {seed}"
    assert calls > 0 and events > 0
    assert (files, tasks) == (0, 0), "files or threads left behind"
    # ASan keeps freed memory in quarantine, so there growth is the churn; its leak check covers leaks.
    if not os.environ.get("REDHILL_SANITIZER_PRELOAD"):
        assert growth < 24 * 2**20, f"resident memory grew by {growth} bytes"
