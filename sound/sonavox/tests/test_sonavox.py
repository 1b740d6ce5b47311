"""sonavox against the real sound library, with XM songs and audio files made here."""

import os
import re
import subprocess
import sys
import textwrap
import time
import wave
import weakref
from pathlib import Path

import numpy as np
import pytest

import sonavox
from redhill_support import xmwriter

SOURCE_DIR = Path(os.environ.get("REDHILL_SOURCE_DIR", Path(__file__).resolve().parents[3]))

PYTHON = "/usr/bin/python3"
CALL_LOG = os.environ.get("SONAVOX_CALL_LOG")
BINS = 512
BIN_HZ = 32000 / 1024  # the module mixes at 32 kHz; the spectrum covers 1024 samples
ROW_SECONDS = 2 * 2.5 / 200  # tempo 2, 200 bpm
REPORTED = 30  # instruments whose events are reported
KEPT_EVENTS = 4096  # events kept waiting at most
MIX_AHEAD_SECONDS = 0.2  # more than the silent output mixes ahead of what is heard


# --- fixtures: songs, audio, subprocesses ---


def write_song(path, rows, *, instruments=None, orders=1, tempo=2, bpm=200):
    """An XM whose pattern plays, on row r, the 1-based instrument rows[r] (0: nothing) on
    channel 0; every order entry plays that one pattern."""
    count = instruments or max(rows)
    relative, finetune = xmwriter.tuning_for_rate(44100)
    song = xmwriter.Song(channels=2, tempo=tempo, bpm=bpm)
    for number in range(count):
        pcm = xmwriter.synthesise("sine", 220.0 * (1 + number % 4), 0.05, decay=30.0)
        sample = xmwriter.Sample(pcm, relative_note=relative, finetune=finetune)
        song.add_instrument(xmwriter.Instrument(samples=[sample]))
    pattern = xmwriter.Pattern(rows=len(rows), channels=2)
    for row, instrument in enumerate(rows):
        if instrument:
            pattern.set(row, 0, note=xmwriter.note("C-4"), instrument=instrument)
    song.add_pattern(pattern)
    song.order = [0] * orders
    song.write(path)
    return str(path)


def write_numbered_song(path, *, orders, rows=1, channels=1, tempo=1, bpm=250, **song_options):
    """An XM whose notes are numbered in the order they play, row by row and channel by
    channel: note k plays instrument k % 30 + 1, so the events read 0, 1, ..., 29, 0, ...
    Each order has a pattern of its own, so note k plays in order k // (rows * channels).
    song_options go to xmwriter.Song (tempo_mode, rows_per_beat)."""
    relative, finetune = xmwriter.tuning_for_rate(44100)
    song = xmwriter.Song(channels=channels, tempo=tempo, bpm=bpm, **song_options)
    for number in range(REPORTED):
        pcm = xmwriter.synthesise("sine", 220.0 * (1 + number % 4), 0.02, decay=60.0)
        song.add_instrument(xmwriter.Instrument(samples=[
            xmwriter.Sample(pcm, relative_note=relative, finetune=finetune)]))
    for order in range(orders):
        pattern = xmwriter.Pattern(rows=rows, channels=channels)
        for row in range(rows):
            for channel in range(channels):
                number = (order * rows + row) * channels + channel
                pattern.set(row, channel, note=xmwriter.note("C-4"), instrument=number % REPORTED + 1)
        song.add_pattern(pattern)
    song.order = list(range(orders))
    song.write(path)
    return str(path)


def numbered(count, first=0):
    """The events of notes first .. first + count - 1 of a numbered song."""
    return [(first + k) % REPORTED for k in range(count)]


def write_wav(path, seconds, *, frequency=1000.0, noise=False, rate=44100):
    t = np.arange(round(seconds * rate)) / rate
    if noise:
        signal = np.random.default_rng(7).uniform(-0.5, 0.5, len(t))
    else:
        signal = 0.5 * np.sin(2 * np.pi * frequency * t)
    with wave.open(str(path), "wb") as out:
        out.setnchannels(1)
        out.setsampwidth(2)
        out.setframerate(rate)
        out.writeframes(np.round(signal * 32767).astype("<i2").tobytes())
    return str(path)


def write_ogg(path, seconds, frequency=1000.0):
    subprocess.run(["sox", "-n", "-r", "44100", "-c", "1", str(path), "synth", str(seconds),
                    "sine", str(frequency)], check=True)
    return str(path)


def run_python(code, *args, env=None, call_log=False, timeout=120):
    """Runs `code` in a fresh Debian python3 with `args` in sys.argv[1:]."""
    environment = dict(os.environ)
    environment.update(env or {})
    if call_log:
        assert CALL_LOG, "SONAVOX_CALL_LOG names the call-recording library (set by ctest)"
        # After the sanitizer runtimes in that build (ASan must come first) and whatever else is preloaded.
        environment["LD_PRELOAD"] = " ".join(filter(None, [os.environ.get("REDHILL_SANITIZER_PRELOAD"),
                                                           environment.get("LD_PRELOAD"), CALL_LOG]))
    return subprocess.run([PYTHON, "-c", textwrap.dedent(code), *map(str, args)],
                          capture_output=True, text=True, env=environment, timeout=timeout)


def library_calls(stderr):
    return [line for line in stderr.splitlines() if re.match(r"(FSOUND|FMUSIC)_\w+\(", line)]


def wait_until(predicate, timeout=10.0, step=0.01):
    deadline = time.monotonic() + timeout
    while time.monotonic() < deadline:
        if predicate():
            return True
        time.sleep(step)
    return predicate()


def pump(system, received, count, timeout=10.0):
    """Calls update() until `received` holds at least `count` events."""
    def enough():
        system.update()
        return len(received) >= count
    return wait_until(enough, timeout)


def bins(fft, query):
    return np.array([query(fft, b, b + 1) for b in range(BINS)], dtype=np.float32)


def raw_bins(fft):
    return bins(fft, sonavox.FFT.getSpectralDensity)


def smooth_bins(fft):
    return bins(fft, sonavox.FFT.getSmoothSpectralDensity)


def float32_sum(values):
    total = np.float32(0)
    for v in values:
        total = np.float32(total + v)
    return float(total)


@pytest.fixture(scope="module")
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


# --- surface ---


def test_module_registers_four_classes_with_their_methods_in_order():
    public = lambda namespace: [n for n in vars(namespace) if not n.startswith("_")]  # noqa: E731
    assert public(sonavox) == ["FFT", "Sound", "Stream", "System"]
    assert public(sonavox.FFT) == ["updateSpectrum", "getSpectralDensity", "getSmoothSpectralDensity"]
    assert public(sonavox.Sound) == ["play", "stop", "getOrder", "getMaxOrder", "setOrder",
                                     "setInstCallback"]
    assert public(sonavox.Stream) == ["play", "stop", "getTime", "getLength", "seek"]
    assert public(sonavox.System) == ["createSound", "createStream", "update", "droppedEvents"]
    assert [c.__doc__ for c in (sonavox.FFT, sonavox.Sound, sonavox.Stream, sonavox.System)] == [None] * 4


@pytest.mark.parametrize("call", [
    lambda s: sonavox.System(),
    lambda s: sonavox.System(True, True),
    lambda s: sonavox.FFT(1),
    lambda s: sonavox.Sound().setOrder(1.5),
    lambda s: sonavox.Sound().setOrder("1"),
    lambda s: s.createSound(42),
    lambda s: s.createSound(None),
    lambda s: sonavox.FFT().getSpectralDensity(0.5, 2),
    lambda s: sonavox.FFT().updateSpectrum("1"),
    lambda s: sonavox.Stream().seek("1"),
    lambda s: sonavox.FFT().getSpectralDensity(first=0, end=512),
    lambda s: sonavox.System(flag=False),
], ids=["System()", "System(2 args)", "FFT(1)", "setOrder(float)", "setOrder(str)",
        "createSound(int)", "createSound(None)", "density(float)",
        "updateSpectrum(str)", "seek(str)", "keywords", "System(keyword)"])
def test_wrong_argument_types_raise_type_error(system, call):
    with pytest.raises(TypeError):
        call(system)


@pytest.mark.parametrize("create", [sonavox.System.createSound, sonavox.System.createStream])
def test_path_with_nul_is_refused_rather_than_cut_short(system, create, tmp_path):
    with pytest.raises(ValueError, match="null"):
        create(system, str(tmp_path / "song.xm") + "\0.txt")


@pytest.mark.parametrize("make, call, message", [
    (sonavox.Sound, lambda s: s.play(), "no music module"),
    (sonavox.Sound, lambda s: s.stop(), "no music module"),
    (sonavox.Sound, lambda s: s.getOrder(), "no music module"),
    (sonavox.Sound, lambda s: s.getMaxOrder(), "no music module"),
    (sonavox.Sound, lambda s: s.setOrder(1), "no music module"),
    (sonavox.Sound, lambda s: s.setInstCallback(print), "no music module"),
    (sonavox.Stream, lambda s: s.play(), "no open stream"),
    (sonavox.Stream, lambda s: s.stop(), "no open stream"),
    (sonavox.Stream, lambda s: s.getTime(), "no open stream"),
    (sonavox.Stream, lambda s: s.getLength(), "no open stream"),
    (sonavox.Stream, lambda s: s.seek(1.0), "no open stream"),
    (sonavox.Stream, lambda s: s.seek(float("nan")), "no open stream"),
])
def test_empty_handles_raise_runtime_error(make, call, message):
    with pytest.raises(RuntimeError, match=message):
        call(make())


def test_stream_of_a_file_that_does_not_open_holds_no_stream(system, tmp_path):
    stream = system.createStream(str(tmp_path / "missing.ogg"))
    assert isinstance(stream, sonavox.Stream)
    with pytest.raises(RuntimeError, match="no open stream"):
        stream.play()


def test_create_returns_new_instances(system, scale_song, tmp_path):
    audio = write_wav(tmp_path / "tone.wav", 0.5)
    sounds = [system.createSound(scale_song) for _ in range(2)]
    streams = [system.createStream(audio) for _ in range(2)]
    assert all(type(s) is sonavox.Sound for s in sounds)
    assert all(type(s) is sonavox.Stream for s in streams)
    assert sounds[0] is not sounds[1] and streams[0] is not streams[1]


# --- trace lines ---

TRACE_SCRIPT = """
import sys, sonavox
song, audio = sys.argv[1], sys.argv[2]
def mark(name):
    print("--", name, flush=True)
mark("system"); system = sonavox.System(False)
mark("createSound"); sound = system.createSound(song)
mark("setInstCallback"); sound.setInstCallback(print)
mark("play"); sound.play()
mark("stop"); sound.stop()
mark("del sound"); del sound
mark("Sound()"); empty = sonavox.Sound()
mark("del empty sound"); del empty
mark("not kept"); system.createSound(song).play()
mark("createStream"); stream = system.createStream(audio)
mark("stream play"); stream.play()
mark("stream stop"); stream.stop()
mark("del stream"); del stream
mark("Stream()"); empty = sonavox.Stream()
mark("del empty stream"); del empty
mark("update"); system.update()
mark("end")
"""


def trace_sections(stdout):
    sections, name = {}, None
    for line in stdout.splitlines():
        if line.startswith("-- "):
            name = line[3:]
            sections[name] = []
        else:
            sections[name].append(line)
    return sections


@pytest.fixture(scope="module")
def traces(tmp_path_factory):
    folder = tmp_path_factory.mktemp("trace")
    song = write_song(folder / "song.xm", [1, 0, 2, 0])
    audio = write_wav(folder / "tone.wav", 0.5)
    result = run_python(TRACE_SCRIPT, song, audio)
    assert result.returncode == 0, result.stderr
    return trace_sections(result.stdout)


def assert_hand_over(lines, made, destroyed):
    """One `made` line first, then only whole destructor traces of temporaries."""
    assert lines[0] == made and lines.count(made) == 1
    rest = lines[1:]
    assert len(rest) % len(destroyed) == 0
    for i in range(0, len(rest), len(destroyed)):
        assert rest[i:i + len(destroyed)] == destroyed


def test_create_sound_prints_its_construction_before_any_temporary_stops(traces):
    assert_hand_over(traces["createSound"], "fmodSound(a);", ["stopsound()", "~fmodSound()"])


def test_create_stream_prints_its_construction_and_never_stopsound(traces):
    assert_hand_over(traces["createStream"], "fmodStream(a);", ["~fmodStream()"])


@pytest.mark.parametrize("section, lines", [
    ("system", []),
    ("setInstCallback", ["setinstcallback"]),
    ("play", ["playsound()"]),
    ("stop", ["stopsound()"]),
    ("del sound", ["stopsound()", "~fmodSound()"]),
    ("Sound()", ["fmodSound()"]),
    ("del empty sound", ["stopsound()", "~fmodSound()"]),
    ("stream play", []),
    ("stream stop", []),
    ("del stream", ["~fmodStream()"]),
    ("Stream()", ["fmodStream()"]),
    ("del empty stream", ["~fmodStream()"]),
    ("update", []),
    ("end", []),
])
def test_trace_lines(traces, section, lines):
    assert traces[section] == lines


def test_sound_not_kept_prints_play_then_its_destruction(traces):
    lines = traces["not kept"]
    assert_hand_over(lines[:lines.index("playsound()")], "fmodSound(a);", ["stopsound()", "~fmodSound()"])
    assert lines[lines.index("playsound()"):] == ["playsound()", "stopsound()", "~fmodSound()"]


# --- calls into the library (seen through a preloaded recorder) ---

CALLS_SCRIPT = """
import sys, sonavox
song, audio, flag = sys.argv[1], sys.argv[2], sys.argv[3] == "True"
def mark(name):
    sys.stderr.write("-- " + name + "\\n")
mark("System"); system = sonavox.System(flag)
mark("update"); system.update()
sound = system.createSound(song)
mark("play"); sound.play()
mark("play again"); sound.play()
mark("setOrder(-1)"); sound.setOrder(-1)
mark("setOrder(3)"); sound.setOrder(3)
mark("open stream"); stream = system.createStream(audio)
mark("stream play"); stream.play()
for seconds in (2.0, 1.9999, -0.5, 0.0004, -0.0004, 2.5):
    mark("seek(%r)" % seconds); stream.seek(seconds)
mark("createStream"); system.createStream(audio)
mark("end")
"""


@pytest.fixture(scope="module", params=[False, True], ids=["silent", "device"])
def calls(request, tmp_path_factory):
    folder = tmp_path_factory.mktemp("calls")
    song = write_song(folder / "song.xm", [1, 0, 2, 0], orders=8)
    audio = write_wav(folder / "tone.wav", 3.0)
    result = run_python(CALLS_SCRIPT, song, audio, request.param, call_log=True,
                        env={"SDL_AUDIODRIVER": "dummy"})
    assert result.returncode == 0, result.stdout + result.stderr
    sections, name = {}, None
    for line in result.stderr.splitlines():
        if line.startswith("-- "):
            name = line[3:]
            sections[name] = []
        elif re.match(r"(FSOUND|FMUSIC)_\w+\(", line):
            sections[name].append(line)
    return request.param, sections


def test_system_checks_version_then_chooses_output_then_starts_the_fft(calls):
    use_device, sections = calls
    output = [] if use_device else ["FSOUND_SetOutput(0)"]
    assert sections["System"] == ["FSOUND_GetVersion()", *output, "FSOUND_Init(32000, 64, 1)",
                                  "FSOUND_DSP_GetFFTUnit()", "FSOUND_DSP_SetActive(fft, 1)"]


@pytest.mark.parametrize("section, expected", [
    ("update", ["FSOUND_Update()"]),
    ("play", [f"FMUSIC_SetInstCallback({i})" for i in range(30)] + ["FMUSIC_PlaySong()"]),
    ("play again", [f"FMUSIC_SetInstCallback({i})" for i in range(30)] + ["FMUSIC_PlaySong()"]),
    ("setOrder(-1)", ["FMUSIC_SetOrder(-1)"]),
    ("setOrder(3)", ["FMUSIC_SetOrder(3)"]),
    ("stream play", ["FSOUND_Stream_Play(-1)"]),
    ("seek(2.0)", ["FSOUND_Stream_SetTime(2000)"]),
    ("seek(1.9999)", ["FSOUND_Stream_SetTime(1999)"]),
    ("seek(-0.5)", ["FSOUND_Stream_SetTime(-500)"]),
    ("seek(0.0004)", ["FSOUND_Stream_SetTime(0)"]),
    ("seek(-0.0004)", ["FSOUND_Stream_SetTime(0)"]),
    ("seek(2.5)", ["FSOUND_Stream_SetTime(2500)"]),
    ("createStream", ["FSOUND_Stream_Open(131376, 0, 0)"]),
])
def test_library_receives_arguments_unchanged(calls, section, expected):
    assert calls[1][section] == expected


@pytest.mark.parametrize("seconds, error", [
    (float("nan"), ValueError),
    (float("inf"), OverflowError),
    (-float("inf"), OverflowError),
    (2147484.0, OverflowError),
    (-2147484.0, OverflowError),
])
def test_seek_refuses_positions_without_a_millisecond_value(system, tmp_path, seconds, error):
    stream = system.createStream(write_wav(tmp_path / "tone.wav", 0.5))
    with pytest.raises(error):
        stream.seek(seconds)


# --- failures that end the process ---

FAILURE_SCRIPT = """
import sys, sonavox
print("before", end=" ")
system = sonavox.System(sys.argv[1] == "True")
if len(sys.argv) > 2:
    system.createSound(sys.argv[2])
print("survived")
"""


def failure_cases(tmp):
    garbage = tmp / "garbage.xm"
    garbage.write_bytes(bytes(range(256)) * 8)
    return {
        "missing file": (["False", tmp / "missing.xm"], {},
                         f"error in createsound({tmp / 'missing.xm'}): File not found\n"),
        "not a module": (["False", garbage], {},
                         f"error in createsound({garbage}): Unknown file format\n"),
        "no output device": (["True"], {"SDL_AUDIODRIVER": "no-such-driver"},
                             "Error initializing output device.\n"),
    }


@pytest.mark.parametrize("case", ["missing file", "not a module", "no output device"])
def test_library_failures_end_the_process_with_status_1(tmp_path, case):
    args, env, message = failure_cases(tmp_path)[case]
    result = run_python(FAILURE_SCRIPT, *args, env=env)
    assert (result.returncode, result.stdout) == (1, "before " + message)


@pytest.mark.parametrize("version, accepted", [("3.75", True), ("3.76", True), ("12", True),
                                               ("3.74", False), ("0", False), ("nan", False)])
def test_library_version_below_3_75_ends_the_process(version, accepted):
    result = run_python(FAILURE_SCRIPT, "False", call_log=True, env={"SONAVOX_TEST_VERSION": version})
    if accepted:
        assert (result.returncode, result.stdout) == (0, "before survived\n")
    else:
        assert (result.returncode, result.stdout) == (
            1, "before Error : You are using the wrong DLL version!  You should be using FMOD 3.75\n")
        assert "FSOUND_Init" not in result.stderr


# --- module playback and instrument events ---


def test_order_list_length_position_and_jumps(system, tmp_path):
    sound = system.createSound(write_song(tmp_path / "orders.xm", [1] + [0] * 15, orders=17, tempo=2, bpm=250))
    assert sound.getMaxOrder() == 17
    assert sound.getOrder() == 0
    sound.play()
    assert wait_until(lambda: sound.getOrder() >= 2), "the song's order does not advance"
    sound.setOrder(12)
    assert wait_until(lambda: sound.getOrder() in (12, 13), timeout=2)
    sound.setOrder(5)
    assert wait_until(lambda: sound.getOrder() in (5, 6), timeout=2)


def test_events_reach_the_callable_in_order_as_small_ints(system, scale_song):
    received = []
    sound = system.createSound(scale_song)
    sound.setInstCallback(received.append)
    sound.play()
    assert pump(system, received, 12)
    assert received[:12] == [0, 1, 2, 3, 4] * 2 + [0, 1]
    assert all(type(value) is int for value in received)


def test_only_instruments_0_to_29_are_reported(system, tmp_path):
    # Rows play instruments 29..32 (1-based): 28 and 29 are reported, 30 and 31 never.
    song = write_song(tmp_path / "many.xm", [29, 30, 31, 32], orders=40)
    received = []
    sound = system.createSound(song)
    sound.setInstCallback(received.append)
    sound.play()
    assert pump(system, received, 6)
    time.sleep(8 * ROW_SECONDS)
    system.update()
    assert received[:6] == [28, 29] * 3 and set(received) == {28, 29}


def test_events_of_two_modules_interleave_each_in_order(system, tmp_path):
    first = write_song(tmp_path / "first.xm", [1, 2, 3], orders=60)
    second = write_song(tmp_path / "second.xm", [4, 5], orders=60)
    received = []
    a, b = system.createSound(first), system.createSound(second)
    a.setInstCallback(lambda value: received.append(("a", value)))
    b.setInstCallback(lambda value: received.append(("b", value)))
    a.play()
    b.play()
    assert pump(system, received, 30)
    of = lambda name: [v for n, v in received if n == name]  # noqa: E731
    assert of("a")[:9] == [0, 1, 2] * 3
    assert of("b")[:8] == [3, 4] * 4
    names = "".join(n for n, _ in received[:30])
    assert "ab" in names and "ba" in names


def test_replacing_the_callable_releases_the_old_one(system, scale_song):
    class Recorder:
        def __init__(self):
            self.values = []

        def __call__(self, value):
            self.values.append(value)

    old, new = Recorder(), Recorder()
    old_ref = weakref.ref(old)
    sound = system.createSound(scale_song)
    sound.setInstCallback(old)
    sound.setInstCallback(new)
    del old
    assert old_ref() is None
    sound.play()
    assert pump(system, new.values, 3)


def test_events_of_a_module_without_callable_are_dropped_at_update(system, scale_song):
    received = []
    sound = system.createSound(scale_song)
    sound.play()
    time.sleep(10 * ROW_SECONDS)
    sound.stop()
    time.sleep(MIX_AHEAD_SECONDS)  # every event recorded is heard by now
    system.update()
    sound.setInstCallback(received.append)
    system.update()
    assert received == []


def test_events_wait_in_the_queue_until_update(system, scale_song):
    received = []
    sound = system.createSound(scale_song)
    sound.play()
    time.sleep(10 * ROW_SECONDS)
    sound.stop()
    sound.setInstCallback(received.append)
    system.update()
    assert received[:5] == [0, 1, 2, 3, 4]


def test_raising_callable_leaves_update_and_later_events_wait(system, scale_song):
    class Stop(Exception):
        pass

    received = []

    def first_raises(value):
        received.append(value)
        if len(received) == 1:
            raise Stop(value)

    sound = system.createSound(scale_song)
    sound.setInstCallback(first_raises)
    sound.play()
    time.sleep(12 * ROW_SECONDS)
    sound.stop()
    with pytest.raises(Stop):
        system.update()
    assert received == [0]
    system.update()
    assert received[:6] == [0, 1, 2, 3, 4, 0]


@pytest.mark.parametrize("stored", [None, 5, "text"])
def test_non_callable_raises_type_error_at_delivery(system, scale_song, stored):
    sound = system.createSound(scale_song)
    sound.setInstCallback(stored)
    sound.play()
    time.sleep(4 * ROW_SECONDS)
    with pytest.raises(TypeError):
        system.update()


def test_dropping_the_last_holder_forgets_the_callable_and_its_events(system, scale_song):
    received = []
    callback = received.append
    callback_ref = weakref.ref(callback)
    sound = system.createSound(scale_song)
    sound.setInstCallback(callback)
    del callback
    sound.play()
    time.sleep(10 * ROW_SECONDS)
    del sound
    assert callback_ref() is None
    system.update()
    assert received == []


def test_callable_may_drop_its_own_module_during_delivery(system, scale_song):
    holder = {"sound": system.createSound(scale_song)}
    received = []

    def drop(value):
        received.append(value)
        holder.pop("sound", None)

    holder["sound"].setInstCallback(drop)
    holder["sound"].play()
    time.sleep(10 * ROW_SECONDS)
    system.update()
    assert received == [0]


def test_events_are_delivered_once_heard_in_order(system, load_song, tmp_path):
    # One note at the start of each 50 ms order: the silent output records it 100 ms before
    # it is heard, and the order heard when its event arrives is the order of the note or later.
    sound = load_song(write_numbered_song(tmp_path / "orders.xm", orders=REPORTED, tempo=5))
    delivered = []
    sound.setInstCallback(lambda instrument: delivered.append((instrument, sound.getOrder())))
    sound.play()
    assert wait_until(lambda: system.update() or len(delivered) >= REPORTED, step=0.001)
    assert [instrument for instrument, _ in delivered] == numbered(REPORTED)
    early = [(instrument, order) for instrument, order in delivered if order < instrument]
    assert early == [], "(event, order heard at its delivery) before the note was heard"


def test_rows_shorter_than_a_mixing_block_each_report_their_note(system, load_song, tmp_path):
    # 256 rows of 3.75 ms, 120 frames at 32 kHz: the modern tempo mode at 16 rows a beat and
    # 1000 BPM, which the silent output mixes in blocks of 256 frames.
    sound = load_song(write_numbered_song(tmp_path / "short.xm", orders=4, rows=64, tempo=3, bpm=1000,
                                          tempo_mode="modern", rows_per_beat=16))
    delivered = []
    sound.setInstCallback(delivered.append)
    sound.play()
    time.sleep(256 * 0.00375 + MIX_AHEAD_SECONDS)
    system.update()
    assert delivered == numbered(256)


@pytest.mark.parametrize("move", ["stop", "setOrder"])
def test_events_of_notes_mixed_ahead_and_never_heard_are_dropped(system, load_song, tmp_path, move):
    # Note k is heard at the start of order k (10 ms each); the silent output records about ten
    # of them ahead of the listener. A stop or a move drops those unheard notes: what is
    # delivered is every note heard up to the call, then, after a move, those of order 200 on.
    sound = load_song(write_numbered_song(tmp_path / "dense.xm", orders=250))
    delivered = []
    sound.setInstCallback(delivered.append)
    sound.play()
    time.sleep(0.3)
    heard = sound.getOrder() + 1  # notes 0 .. heard - 1; one more if a row starts meanwhile
    if move == "stop":
        sound.stop()
    else:
        sound.setOrder(200)
    time.sleep(MIX_AHEAD_SECONDS + 0.1)
    system.update()
    assert delivered in ([*numbered(n), *numbered(len(delivered) - n, first=200)] for n in (heard, heard + 1)), \
        f"{heard} notes heard before the {move}, delivered {delivered}"


def test_update_with_a_slow_callable_returns_with_what_was_heard_at_its_start(system, load_song, tmp_path):
    # Event k is heard at the start of order k (10 ms each); the callable takes 20 ms. One
    # update() delivers what was heard when it started: up to the order heard at its first call.
    sound = load_song(write_numbered_song(tmp_path / "dense.xm", orders=250))
    delivered, first_call_order = [], []

    def slow(instrument):
        if not first_call_order:
            first_call_order.append(sound.getOrder())
        delivered.append(instrument)
        time.sleep(0.02)

    sound.setInstCallback(slow)
    sound.play()
    time.sleep(0.3)
    order_before = sound.getOrder()
    system.update()
    assert delivered == numbered(len(delivered))
    assert order_before <= len(delivered) - 1 <= first_call_order[0]


def test_a_script_that_never_updates_keeps_the_newest_events_and_counts_the_rest(tmp_path):
    # 32 notes a row, 10 ms a row: far more than are kept, in two seconds.
    total = 7 * 30 * 32
    song = write_numbered_song(tmp_path / "busy.xm", orders=7, rows=30, channels=32)
    result = run_python(NEVER_UPDATES_SCRIPT, song, total - KEPT_EVENTS, MIX_AHEAD_SECONDS)
    assert result.returncode == 0, result.stderr
    dropped, delivered = re.search(r"dropped (\d+) delivered (.*)", result.stderr).groups()
    assert int(dropped) == total - KEPT_EVENTS
    assert [int(v) for v in delivered.split()] == numbered(KEPT_EVENTS, first=total - KEPT_EVENTS)


NEVER_UPDATES_SCRIPT = """
import sys, time, sonavox
song, dropped, mix_ahead = sys.argv[1], int(sys.argv[2]), float(sys.argv[3])
system = sonavox.System(False)
sound = system.createSound(song)
delivered = []
sound.setInstCallback(delivered.append)
before = system.droppedEvents()
sound.play()
deadline = time.monotonic() + 60
while system.droppedEvents() < dropped and time.monotonic() < deadline:
    time.sleep(0.05)
time.sleep(mix_ahead)
system.update()
sys.stderr.write("dropped %d delivered %s\\n" % (system.droppedEvents() - before, " ".join(map(str, delivered))))
"""


def test_mixing_goes_on_while_a_callable_holds_the_interpreter(system, load_song, tmp_path):
    # The first callable call holds the interpreter for a second. The silent output's position
    # never passes what was mixed: it moves on only if the mixing thread records its 8 events
    # a 10 ms order without waiting for Python. Nothing recorded meanwhile is lost.
    orders, channels = 250, 8
    sound = load_song(write_numbered_song(tmp_path / "busy.xm", orders=orders, channels=channels))
    delivered, orders_seen = [], set()

    def hold(instrument):
        if not delivered:
            # Left alone, the interpreter would hand itself to a waiting thread every 5 ms.
            interval = sys.getswitchinterval()
            sys.setswitchinterval(10.0)
            try:
                end = time.monotonic() + 1.0
                while time.monotonic() < end:
                    orders_seen.add(sound.getOrder())
            finally:
                sys.setswitchinterval(interval)
        delivered.append(instrument)

    dropped_before = system.droppedEvents()
    sound.setInstCallback(hold)
    sound.play()
    assert pump(system, delivered, orders * channels, timeout=30)
    assert len(orders_seen) > 50, f"orders heard during the held second: {sorted(orders_seen)}"
    assert delivered == numbered(orders * channels)
    assert system.droppedEvents() == dropped_before


# --- streams ---


@pytest.mark.parametrize("kind, seconds", [("wav", 3.0), ("wav", 0.25), ("wav", 180.0), ("ogg", 2.5)])
def test_stream_length_is_in_milliseconds(system, tmp_path, kind, seconds):
    path = tmp_path / f"tone.{kind}"
    audio = write_wav(path, seconds) if kind == "wav" else write_ogg(path, seconds)
    length = system.createStream(audio).getLength()
    assert type(length) is float and length == seconds * 1000


@pytest.mark.parametrize("seconds, expected", [(2.5, 2.5), (2.0, 2.0), (1.9999, 1.999), (0.0, 0.0),
                                               (0.0004, 0.0)])
def test_seek_then_time_in_seconds_truncated_to_milliseconds(system, tmp_path, seconds, expected):
    stream = system.createStream(write_wav(tmp_path / "tone.wav", 3.0))
    stream.seek(seconds)
    assert stream.getTime() == pytest.approx(expected, abs=1e-6)
    stream.seek(stream.getTime())
    assert stream.getTime() == pytest.approx(expected, abs=1e-3)


def test_playing_stream_advances_in_real_time_and_stop_holds_it(system, tmp_path):
    stream = system.createStream(write_wav(tmp_path / "tone.wav", 5.0))
    assert stream.getTime() == 0.0
    stream.play()
    started = time.monotonic()
    assert wait_until(lambda: stream.getTime() >= 0.3, timeout=5)
    assert stream.getTime() <= time.monotonic() - started + 0.3
    stream.stop()
    held = stream.getTime()
    time.sleep(0.2)
    assert stream.getTime() == held


def test_dropped_streams_are_closed(system, tmp_path):
    audio = write_wav(tmp_path / "tone.wav", 1.0)
    held = lambda: (len(os.listdir("/proc/self/fd")), len(os.listdir("/proc/self/task")))  # noqa: E731
    system.createStream(audio).play()
    before = held()
    streams = [system.createStream(audio) for _ in range(20)]
    for stream in streams:
        stream.play()
    del stream, streams
    assert held() == before


# --- spectrum ---

FRESH_FFT_SCRIPT = """
import sonavox
fft = sonavox.FFT()
fft.updateSpectrum(1.0)
fft.updateSpectrum(0.5)
print(max(abs(q(a, b)) for q in (fft.getSpectralDensity, fft.getSmoothSpectralDensity)
          for a, b in ((0, 512), (-5, 1000), (10, 20))))
"""


def test_update_spectrum_before_any_system_changes_nothing():
    result = run_python(FRESH_FFT_SCRIPT)
    assert (result.returncode, result.stdout) == (0, "0.0\n"), result.stderr


def test_new_fft_reads_zero_everywhere():
    fft = sonavox.FFT()
    for query in (fft.getSpectralDensity, fft.getSmoothSpectralDensity):
        assert [query(a, b) for a, b in ((0, 512), (-5, 1000), (0, 1), (511, 512))] == [0.0] * 4


@pytest.fixture(scope="module")
def noise(system, tmp_path_factory):
    """A playing noise stream: a spectrum that is nonzero and changes all the time."""
    stream = system.createStream(write_wav(tmp_path_factory.mktemp("noise") / "noise.wav", 60.0, noise=True))
    stream.play()
    fft = sonavox.FFT()
    assert wait_until(lambda: fft.updateSpectrum(1.0) or fft.getSpectralDensity(0, 512) > 0)
    yield stream
    stream.stop()


def fresh_spectrum(fft, factor):
    """updateSpectrum once the library's spectrum differs from what `fft` holds."""
    before = raw_bins(fft)
    probe = sonavox.FFT()
    assert wait_until(lambda: probe.updateSpectrum(1.0) or not np.array_equal(raw_bins(probe), before))
    fft.updateSpectrum(factor)


@pytest.mark.parametrize("first, end, span", [
    (-5, 1000, (0, 512)), (0, 512, (0, 512)), (-1, 3, (0, 3)), (500, 600, (500, 512)),
    (17, 18, (17, 18)), (10, 10, None), (600, 700, None), (100, 50, None), (512, 513, None),
    (-7, -2, None), (-2**31, 2**31 - 1, (0, 512)),
])
def test_density_sums_the_clamped_range_in_single_precision(noise, first, end, span):
    fft = sonavox.FFT()
    fresh_spectrum(fft, 1.0)
    values = raw_bins(fft)
    expected = float32_sum(values[span[0]:span[1]]) if span else 0.0
    assert fft.getSpectralDensity(first, end) == expected
    assert fft.getSmoothSpectralDensity(first, end) == expected


@pytest.mark.parametrize("factor, effective", [(1.0, 1.0), (2.0, 1.0), (0.5, 0.5), (0.25, 0.25),
                                               (0.0, 0.0), (-1.0, 0.0)])
def test_smoothing_blends_old_and_new_by_the_clamped_factor(noise, factor, effective):
    fft = sonavox.FFT()
    fresh_spectrum(fft, 0.5)
    old = smooth_bins(fft)
    fresh_spectrum(fft, factor)
    new = raw_bins(fft)
    expected = old * np.float32(1 - effective) + np.float32(effective) * new
    np.testing.assert_allclose(smooth_bins(fft), expected, rtol=1e-6, atol=1e-9)
    if effective == 0.0:
        assert np.array_equal(smooth_bins(fft), old) and not np.array_equal(new, old)


def test_not_a_number_factor_is_refused_and_changes_nothing(noise):
    fft = sonavox.FFT()
    fresh_spectrum(fft, 1.0)
    before = (raw_bins(fft), smooth_bins(fft))
    with pytest.raises(ValueError):
        fft.updateSpectrum(float("nan"))
    assert np.array_equal(raw_bins(fft), before[0]) and np.array_equal(smooth_bins(fft), before[1])


SPECTRUM_SCRIPT = """
import sys, time, sonavox
system = sonavox.System(sys.argv[2] == "True")
stream = system.createStream(sys.argv[1])
stream.play()
time.sleep(0.5)
fft = sonavox.FFT()
fft.updateSpectrum(1.0)
values = [fft.getSpectralDensity(b, b + 1) for b in range(512)]
sys.stderr.write("peak %d total %r\\n" % (max(range(512), key=values.__getitem__), sum(values)))
"""


@pytest.mark.parametrize("frequency", [1000.0, 4000.0])
@pytest.mark.parametrize("use_device", [False, True], ids=["silent", "dummy device"])
def test_spectrum_of_a_playing_sine_peaks_in_its_bin(tmp_path, frequency, use_device):
    audio = write_wav(tmp_path / "sine.wav", 3.0, frequency=frequency)
    result = run_python(SPECTRUM_SCRIPT, audio, use_device, env={"SDL_AUDIODRIVER": "dummy"})
    assert result.returncode == 0, result.stderr
    peak, total = re.search(r"peak (\d+) total (\S+)", result.stderr).groups()
    assert int(peak) == round(frequency / BIN_HZ) and float(total) > 0


NOT_KEPT_SCRIPT = """
import sys, time, sonavox
system = sonavox.System(False)
what, path = sys.argv[1], sys.argv[2]
create = system.createSound if what == "sound" else system.createStream
if sys.argv[3] == "keep":
    kept = create(path)
    kept.play()
else:
    create(path).play()
time.sleep(0.15)
fft = sonavox.FFT()
loudest = 0.0
for _ in range(40):
    time.sleep(0.02)
    fft.updateSpectrum(1.0)
    loudest = max(loudest, fft.getSpectralDensity(0, 512))
sys.stderr.write("loudest %r\\n" % loudest)
"""


@pytest.mark.parametrize("what", ["sound", "stream"])
def test_object_not_kept_stops_when_collected(tmp_path, what):
    if what == "sound":
        path = write_song(tmp_path / "song.xm", [1, 2, 3, 4], orders=40)
    else:
        path = write_wav(tmp_path / "tone.wav", 5.0)

    def loudest(mode):
        result = run_python(NOT_KEPT_SCRIPT, what, path, mode)
        assert result.returncode == 0, result.stderr
        return float(result.stderr.split("loudest ")[-1])

    assert loudest("keep") > 0
    assert loudest("drop") == 0


# --- System(True) on SDL's dummy driver ---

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


# --- memory and lifetime under load ---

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
    audio = write_wav(tmp_path / "tone.wav", 2.0)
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
