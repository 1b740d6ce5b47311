# SPDX-License-Identifier: MIT
"""The spectrum: densities, smoothing, a playing sine's peak, objects not kept."""

import re

import numpy as np
import pytest

import sonavox
from redhill_support.audio_files import sine, write_wav
from redhill_support.processes import run_python
from sonavox_support import BIN_HZ, float32_sum, raw_bins, smooth_bins, wait_until, write_song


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
    samples = np.round(np.random.default_rng(7).uniform(-0.5, 0.5, 60 * 44100) * 32767)
    stream = system.createStream(write_wav(tmp_path_factory.mktemp("noise") / "noise.wav", samples))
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
    audio = write_wav(tmp_path / "sine.wav", sine(3.0, frequency))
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
        path = write_wav(tmp_path / "tone.wav", sine(5.0))

    def loudest(mode):
        result = run_python(NOT_KEPT_SCRIPT, what, path, mode)
        assert result.returncode == 0, result.stderr
        return float(result.stderr.split("loudest ")[-1])

    assert loudest("keep") > 0
    assert loudest("drop") == 0
