# SPDX-License-Identifier: MIT
"""The module's surface: its classes and methods, argument types, paths, empty and closed handles."""

import gc
import os
import pathlib
import weakref

import pytest

import sonavox
from redhill_support.audio_files import sine, write_wav
from sonavox_support import write_song


def test_module_registers_four_classes_with_their_methods_in_order():
    public = lambda namespace: [n for n in vars(namespace) if not n.startswith("_")]  # noqa: E731
    assert public(sonavox) == ["FFT", "Sound", "Stream", "System"]
    assert public(sonavox.FFT) == ["updateSpectrum", "getSpectralDensity", "getSmoothSpectralDensity"]
    assert public(sonavox.Sound) == ["play", "stop", "getOrder", "getMaxOrder", "setOrder",
                                     "setInstCallback", "close"]
    assert public(sonavox.Stream) == ["play", "stop", "getTime", "getLength", "seek", "close"]
    assert public(sonavox.System) == ["createSound", "createStream", "update", "droppedEvents"]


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
    audio = write_wav(tmp_path / "tone.wav", sine(0.5))
    sounds = [system.createSound(scale_song) for _ in range(2)]
    streams = [system.createStream(audio) for _ in range(2)]
    assert all(type(s) is sonavox.Sound for s in sounds)
    assert all(type(s) is sonavox.Stream for s in streams)
    assert sounds[0] is not sounds[1] and streams[0] is not streams[1]


class FsPath:
    """The least a path object can be: only __fspath__."""

    def __init__(self, path):
        self.path = path

    def __fspath__(self):
        return self.path


PATH_FORMS = {
    "str": os.fsdecode,
    "Path": lambda path: pathlib.Path(os.fsdecode(path)),
    "bytes": os.fsencode,
    "PathLike of str": lambda path: FsPath(os.fsdecode(path)),
    "PathLike of bytes": lambda path: FsPath(os.fsencode(path)),
}


# A name that is not UTF-8 reaches Python as a str with surrogates (os.fsdecode); it must
# come back as the same bytes.
@pytest.mark.parametrize("name", [b"song", "s\u00f6ng \u266b".encode(), b"song \xff"], ids=["ascii", "utf-8", "not utf-8"])
@pytest.mark.parametrize("form", PATH_FORMS)
@pytest.mark.parametrize("kind", ["createSound", "createStream"])
def test_files_are_taken_as_open_takes_them(system, tmp_path, kind, form, name):
    path = os.path.join(os.fsencode(tmp_path), name)
    if kind == "createSound":
        write_song(os.fsdecode(path), [1, 0], orders=3)
        assert system.createSound(PATH_FORMS[form](path)).getMaxOrder() == 3
    else:
        write_wav(os.fsdecode(path), sine(0.5))
        assert system.createStream(PATH_FORMS[form](path)).getLength() == pytest.approx(500, abs=1)


def open_handle(kind, system, song, folder):
    if kind == "Sound":
        return system.createSound(song)
    return system.createStream(write_wav(folder / "tone.wav", sine(2.0)))


@pytest.fixture(params=["Sound", "Stream"])
def opened(request, system, scale_song, tmp_path):
    return open_handle(request.param, system, scale_song, tmp_path)


def test_with_block_gives_the_object_and_closes_it_at_the_end(opened):
    with opened as entered:
        assert entered is opened
        entered.play()
        entered.stop()
    with pytest.raises(ValueError, match=f"this {type(opened).__name__} is closed"):
        opened.play()


def test_with_block_closes_on_an_exception_and_lets_it_through(opened):
    with pytest.raises(KeyError):
        with opened:
            raise KeyError("inside")
    with pytest.raises(ValueError, match="is closed"):
        opened.stop()


CLOSED_CALLS = {
    "Sound": [lambda s: s.play(), lambda s: s.stop(), lambda s: s.getOrder(), lambda s: s.getMaxOrder(),
              lambda s: s.setOrder(1), lambda s: s.setInstCallback(print), lambda s: s.__enter__()],
    "Stream": [lambda s: s.play(), lambda s: s.stop(), lambda s: s.getTime(), lambda s: s.getLength(),
               lambda s: s.seek(1.0), lambda s: s.__enter__()],
}


@pytest.mark.parametrize("kind", ["Sound", "Stream"])
@pytest.mark.parametrize("holding", [True, False], ids=["loaded", "empty"])
def test_close_is_idempotent_and_later_calls_raise_value_error(system, scale_song, tmp_path, kind, holding):
    handle = open_handle(kind, system, scale_song, tmp_path) if holding else getattr(sonavox, kind)()
    handle.close()
    handle.close()
    for call in CLOSED_CALLS[type(handle).__name__]:
        with pytest.raises(ValueError, match=f"this {type(handle).__name__} is closed"):
            call(handle)


def test_closing_a_sound_frees_its_song_and_callable(system, scale_song):
    class Callback:
        def __call__(self, instrument):
            pass

    callback = Callback()
    watch = weakref.ref(callback)
    sound = system.createSound(scale_song)
    sound.setInstCallback(callback)
    sound.play()
    del callback
    gc.collect()
    assert watch() is not None
    sound.close()
    assert watch() is None


def test_closing_a_stream_closes_its_file(system, tmp_path):
    path = os.path.realpath(write_wav(tmp_path / "tone.wav", sine(1.0)))

    def descriptors():
        folder = "/proc/self/fd"
        targets = []
        for fd in os.listdir(folder):
            try:
                targets.append(os.readlink(os.path.join(folder, fd)))
            except FileNotFoundError:
                pass
        return targets.count(path)

    stream = system.createStream(path)
    assert descriptors() > 0
    stream.close()
    assert descriptors() == 0
