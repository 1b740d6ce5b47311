"""The module's surface: its classes and methods, argument types, empty handles."""

import pytest

import sonavox
from redhill_support.audio_files import sine, write_wav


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
    audio = write_wav(tmp_path / "tone.wav", sine(0.5))
    sounds = [system.createSound(scale_song) for _ in range(2)]
    streams = [system.createStream(audio) for _ in range(2)]
    assert all(type(s) is sonavox.Sound for s in sounds)
    assert all(type(s) is sonavox.Stream for s in streams)
    assert sounds[0] is not sounds[1] and streams[0] is not streams[1]
