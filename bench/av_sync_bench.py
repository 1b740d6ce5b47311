#!/usr/bin/python3
# SPDX-License-Identifier: MIT
"""Picture against sound in the live demo: for each accent of the song, the time its sprite pose
reached the screen less the time its clap was heard, with the machine quiet and with busy
processes beside it. Everything is private: an Xvfb display, and a PulseAudio server with one
null sink whose monitor is recorded with the server's own timing.

    PYTHONPATH=support /usr/bin/python3 bench/av_sync_bench.py [--build-dir build] [--demo PATH]...
        [--runs 3] [--busy 0 2] [--verbose] [--keep DIR]

Heard: the accent row's first frame in the song (the library's own mix of the show, its
positions read every 8 frames) is found in the monitor's recording by correlating the sound
around it, and timed by the monitor (`monitor_capture`: CLOCK_MONOTONIC less the record
latency PulseAudio reports). Shown: the first swap that returned with the beat pose drawn, near
the accent (`beat_swap_log.so`, preloaded: CLOCK_MONOTONIC when SDL_GL_SwapBuffers returned).
Underruns: runs of digital silence in the monitor once the music has begun (the song has none
before the fade), where the demo's stream ran dry; each delays the rest of the sound by its length."""

import argparse
import contextlib
import ctypes
import os
import shutil
import signal
import statistics
import subprocess
import tempfile
import time
from pathlib import Path

import numpy as np

from redhill_support.display import private_display

ROOT = Path(__file__).resolve().parents[1]
RATE = 44100
SONG = ROOT / "data" / "plinkplon.xm"
# The song is read this many frames at a time: a row's first frame is known to half of it.
STEP = 8
# Accents are looked for while the music is loud enough to be heard: the fade starts at 18.5 s.
LISTEN_SECONDS = 21.0
# Accents come every 8 rows (0.88 s): a beat pose further away than half that is another's.
MATCH_SECONDS = 0.44
CORRELATION_HALF = 2048  # frames of sound on each side of an accent matched against the song
# How far an accent may be from where the start and the underruns put it: less than a row, so
# the same bar a row away is never taken for it.
SEARCH = RATE // 20
UNDERRUN_FRAMES = 64
VERBOSE = False
KEEP = None


def accent(order, row):
    """Where the demo's sprite shows its beat pose (beatFlag false)."""
    return order != 1 and (row - 2) % 8 == 1


def song_reference(library_path):
    """The show's music from order 1 as the library mixes it, and the first frame of each accent row."""
    library = ctypes.CDLL(str(library_path))
    library.FMUSIC_LoadSong.restype = ctypes.c_void_p
    library.FMUSIC_LoadSong.argtypes = [ctypes.c_char_p]
    for name in ("FMUSIC_SetLooping", "FMUSIC_SetOrder"):
        getattr(library, name).argtypes = [ctypes.c_void_p, ctypes.c_int]
    library.FMUSIC_PlaySong.argtypes = [ctypes.c_void_p]
    library.TRACKSOUND_GetPositionAt.argtypes = [ctypes.c_void_p, ctypes.c_longlong, ctypes.POINTER(ctypes.c_int),
                                                 ctypes.POINTER(ctypes.c_int)]
    library.TRACKSOUND_Render.argtypes = [ctypes.c_void_p, ctypes.c_int]
    manual_output = 2
    assert library.FSOUND_SetOutput(manual_output)
    assert library.FSOUND_Init(RATE, 32, 0)
    song = library.FMUSIC_LoadSong(str(SONG).encode())
    assert song
    library.FMUSIC_SetLooping(song, 1)
    library.FMUSIC_PlaySong(song)
    library.FMUSIC_SetOrder(song, 1)
    frames = int((LISTEN_SECONDS + 2) * RATE) // STEP * STEP
    mix = np.zeros((frames, 2), np.int16)
    order, row = ctypes.c_int(), ctypes.c_int()
    accents, was_accent = [], False
    for start in range(0, frames, STEP):
        assert library.TRACKSOUND_Render(mix[start:].ctypes.data_as(ctypes.c_void_p), STEP) == STEP
        assert library.TRACKSOUND_GetPositionAt(song, start + STEP, ctypes.byref(order), ctypes.byref(row))
        now = accent(order.value, row.value)
        if now and not was_accent:
            accents.append(start + STEP // 2)
        was_accent = now
    library.FSOUND_Close()
    return mix.astype(np.float32).mean(axis=1) / 32768.0, accents


@contextlib.contextmanager
def sound_server(folder):
    """A private PulseAudio server with one null sink; yields its address."""
    socket = folder / "native"
    script = folder / "server.pa"
    script.write_text(f"load-module module-null-sink sink_name=bench rate={RATE} channels=2\n"
                      f"load-module module-native-protocol-unix auth-anonymous=1 socket={socket}\n"
                      "set-default-sink bench\n")
    env = dict(os.environ, HOME=str(folder), XDG_RUNTIME_DIR=str(folder), PULSE_RUNTIME_PATH=str(folder / "run"),
               PULSE_STATE_PATH=str(folder / "state"))
    env.pop("DISPLAY", None)
    with open(folder / "server.log", "w") as log:
        server = subprocess.Popen(["pulseaudio", "-n", "-F", str(script), "--exit-idle-time=-1", "--daemonize=no",
                                   "--use-pid-file=no", "--disallow-exit"], env=env, stdout=log, stderr=log)
    address = f"unix:{socket}"
    try:
        deadline = time.monotonic() + 20
        while subprocess.run(["pactl", "-s", address, "info"], capture_output=True).returncode != 0:
            if server.poll() is not None or time.monotonic() > deadline:
                raise RuntimeError("PulseAudio did not start: " + (folder / "server.log").read_text())
            time.sleep(0.1)
        yield address
    finally:
        server.terminate()
        server.wait(timeout=10)


@contextlib.contextmanager
def busy_processes(count):
    spinners = [subprocess.Popen(["/usr/bin/python3", "-c", "while True: pass"]) for _ in range(count)]
    try:
        yield
    finally:
        for spinner in spinners:
            spinner.kill()
            spinner.wait()


def out_text(out):
    out.flush()
    out.seek(0)
    return out.read()


def monitor_times(timing, frames):
    """CLOCK_MONOTONIC seconds at which each of `frames` (monitor frame numbers) was played."""
    read_ends, played = timing[:, 0], timing[:, 1] / 1e9
    # Each read's latency figure is noisy; the sink's clock is steady: a running median of the
    # offset from frame count to time.
    offset = played - read_ends / RATE
    width = 41
    padded = np.pad(offset, width // 2, mode="edge")
    smooth = np.array([np.median(padded[i:i + width]) for i in range(len(offset))])
    return np.interp(frames, read_ends, smooth) + np.asarray(frames) / RATE


def silences(heard):
    """(start, length) of each run of digital silence at least UNDERRUN_FRAMES long: the null
    sink plays exact zeros only where the demo's stream ran dry."""
    silent = np.concatenate(([False], heard == 0.0, [False]))
    edges = np.flatnonzero(silent[1:] != silent[:-1])
    return [(int(a), int(b - a)) for a, b in zip(edges[::2], edges[1::2]) if b - a >= UNDERRUN_FRAMES]


def best_lag(reference, heard, expected, search):
    """The lag (monitor frame less song frame) that best matches `reference` around `expected`,
    and how well (normalised correlation)."""
    low = expected - search
    if low < 0 or low + len(reference) + 2 * search > len(heard):
        return None, 0.0
    window = heard[low:low + len(reference) + 2 * search]
    size = 1 << int(np.ceil(np.log2(len(window) + len(reference))))
    scores = np.fft.irfft(np.fft.rfft(window, size) * np.conj(np.fft.rfft(reference, size)), size)
    scores = scores[:2 * search + 1]
    running = np.concatenate(([0.0], np.cumsum(window.astype(np.float64) ** 2)))
    energy = (running[len(reference):] - running[:-len(reference)])[:2 * search + 1]
    normalised = scores / np.sqrt(np.maximum(energy, 1e-12) * max(float(reference @ reference), 1e-12))
    best = int(np.argmax(normalised))
    return low + best, float(normalised[best])


def measure_run(demo, shim, capture, song, accents, display, server, folder, busy, output):
    raw, timing_path, swaps = folder / "monitor.raw", folder / "monitor.timing", folder / "swaps.log"
    for path in (raw, timing_path, swaps):
        path.unlink(missing_ok=True)
    client_env = dict(os.environ, PULSE_SERVER=server)
    recorder = subprocess.Popen([str(capture), "bench.monitor", str(raw), str(timing_path)], env=client_env)
    try:
        time.sleep(0.5)
        with busy_processes(busy), open(folder / "demo.out", "w+") as out:
            demo_env = dict(client_env, DISPLAY=display, LD_PRELOAD=str(shim), BEAT_SWAP_LOG=str(swaps))
            # A named SDL driver makes the library use SDL's device; unset, it talks to the server itself.
            demo_env.pop("SDL_AUDIODRIVER", None)
            if output == "sdl":
                demo_env["SDL_AUDIODRIVER"] = "pulse"
            shown = subprocess.Popen([str(demo)], cwd=ROOT, env=demo_env, stdout=out, stderr=subprocess.STDOUT)
            deadline = time.monotonic() + 120
            while shown.poll() is None and "FPS =" not in out_text(out) and time.monotonic() < deadline:
                time.sleep(0.2)
            # Closing SDL's PulseAudio output now and then never returns: the show is over by then.
            try:
                shown.wait(timeout=10)
                hung = False
            except subprocess.TimeoutExpired:
                shown.kill()
                shown.wait()
                hung = True
            said = out_text(out)
        time.sleep(0.3)
    finally:
        recorder.send_signal(signal.SIGINT)
        recorder.wait(timeout=10)
    if "FPS =" not in said or (not hung and shown.returncode != 0):
        raise RuntimeError(f"the demo failed: {said}")
    if KEEP:
        stamp = f"{demo.parent.parent.parent.name}-{busy}-{time.time():.0f}"
        for path in (raw, timing_path, swaps):
            shutil.copy(path, KEEP / f"{stamp}.{path.name}")
    fps = next((line.split("=")[1].strip() for line in said.splitlines() if line.startswith("FPS =")), "?")
    return (*analyse(raw, timing_path, swaps, song, accents), fps + (", hung at exit" if hung else ""))


def analyse(raw, timing_path, swaps, song, accents):
    """Picture minus sound (ms) of each accent shown, and how many were not shown, underruns, and
    accents whose sound was not found."""
    heard = np.fromfile(raw, np.int16).reshape(-1, 2).astype(np.float32).mean(axis=1) / 32768.0
    timing = np.loadtxt(timing_path, ndmin=2)
    log = [line.split() for line in swaps.read_text().splitlines()]
    swap_times = np.array([int(t) for t, _ in log]) / 1e9
    poses = [pose for _, pose in log]
    onsets = np.array([t for i, (t, pose) in enumerate(zip(swap_times, poses))
                       if pose == "B" and (i == 0 or poses[i - 1] != "B")])

    # Where the song is in the monitor: two seconds around one of the first accents, clear of the
    # demo's start-up, looked for up to 5 s later than the recording's start puts them (the next
    # order sounds the same 7 s later); of four tries, the one least broken by underruns.
    tries = []
    for first in accents[:4]:
        found, score = best_lag(song[first - RATE:first + RATE], heard, first - RATE + 5 * RATE // 2, 5 * RATE // 2)
        if found is not None:
            tries.append((score, found + RATE - first, found + RATE))
    if not tries:
        raise RuntimeError("the show's music was not found in the monitor's recording")
    _, lag, since = max(tries)  # `since`: where `lag` holds, underruns before it counted in it
    gaps = silences(heard)
    deltas, missed, unheard = [], 0, 0
    used = set()
    music = (since, since)  # from the first accent found to the last
    for first in accents:
        if first - CORRELATION_HALF < 0:
            continue
        # An underrun delays everything after it by its length; a small search then finds the
        # accent to the frame, where a wide one might take the same bar of the song a beat away.
        guess = first + lag
        delayed = sum(length for at, length in gaps if since < at < guess) - sum(
            length for at, length in gaps if guess <= at < since)
        expected = guess + delayed
        reference = song[first - CORRELATION_HALF:first + CORRELATION_HALF]
        found, score = best_lag(reference, heard, expected - CORRELATION_HALF, SEARCH)
        if found is None or score < 0.6:
            unheard += 1
            continue
        at = found + CORRELATION_HALF
        lag, since = at - first, at
        music = (min(music[0], at), max(music[1], at))
        if VERBOSE:
            print(f"    accent at song frame {first}: {at - expected:+d} frames from where expected (match {score:.2f})")
        heard_at = float(monitor_times(timing, [at])[0])
        if not len(swap_times) or heard_at > swap_times[-1] or heard_at < swap_times[0]:
            continue
        near = [i for i, t in enumerate(onsets) if abs(t - heard_at) <= MATCH_SECONDS and i not in used]
        if not near:
            missed += 1
            continue
        best = min(near, key=lambda i: abs(onsets[i] - heard_at))
        used.add(best)
        deltas.append((onsets[best] - heard_at) * 1000.0)
        if VERBOSE:
            print(f"    picture minus sound {deltas[-1]:+.1f} ms")
    slips = sum(1 for at, _ in gaps if music[0] < at < music[1])
    return deltas, missed, slips, unheard


def summary(deltas, missed):
    if not deltas:
        return f"no accent shown, {missed} not shown"
    sd = statistics.stdev(deltas) if len(deltas) > 1 else 0.0
    worst = max(deltas, key=abs)
    return (f"{len(deltas) + missed} accents: mean {statistics.mean(deltas):+.1f} ms, sd {sd:.1f} ms, "
            f"worst {worst:+.1f} ms, not shown {missed}")


def main():
    parser = argparse.ArgumentParser(description=__doc__.splitlines()[0])
    parser.add_argument("--build-dir", type=Path, default=ROOT / "build")
    parser.add_argument("--demo", type=Path, action="append",
                        help="a demo to measure (default: the build's); several take turns, run by run")
    parser.add_argument("--runs", type=int, default=3)
    parser.add_argument("--busy", type=int, nargs="+", default=[0, 2], help="busy processes beside it, per set")
    parser.add_argument("--verbose", action="store_true", help="each accent's figures")
    parser.add_argument("--keep", type=Path, help="a folder to keep each run's recordings in")
    parser.add_argument("--output", choices=["server", "sdl"], default="server",
                        help="the library's own server output (default), or SDL's pulse driver")
    args = parser.parse_args()
    global VERBOSE, KEEP
    VERBOSE = args.verbose
    KEEP = args.keep
    build = args.build_dir.resolve()
    demos = [d.resolve() for d in args.demo or [build / "demo" / "demo"]]
    library_path = build / "sound" / "tracksound" / "libtracksound.so"
    shim, capture = build / "bench" / "beat_swap_log.so", build / "bench" / "monitor_capture"
    song, accents = song_reference(library_path)
    accents = [a for a in accents if a < LISTEN_SECONDS * RATE]
    print(f"{len(accents)} accents a run before {LISTEN_SECONDS:.0f} s", flush=True)
    with tempfile.TemporaryDirectory() as folder, private_display() as display, \
            sound_server(Path(folder)) as server:
        for busy in args.busy:
            totals = {demo: ([], 0, 0, 0) for demo in demos}
            loads = []
            for run in range(args.runs):
                for demo in demos:
                    deltas, missed, slips, unheard, fps = measure_run(demo, shim, capture, song, accents, display,
                                                                      server, Path(folder), busy, args.output)
                    loads.append(os.getloadavg()[0])
                    d, m, s, u = totals[demo]
                    totals[demo] = (d + deltas, m + missed, s + slips, u + unheard)
                    print(f"  {demo}, {busy} busy, run {run + 1} ({fps} fps): {summary(deltas, missed)}, "
                          f"underruns {slips}, accents not found in the sound {unheard}", flush=True)
            for demo, (d, m, s, u) in totals.items():
                print(f"{demo}, {busy} busy beside it (load average {min(loads):.1f}-{max(loads):.1f}), picture minus "
                      f"sound: {summary(d, m)}, underruns {s}, accents not found in the sound {u}", flush=True)


if __name__ == "__main__":
    main()
