# SPDX-License-Identifier: MIT
"""Synthesised instruments of the demo's song: drums, bass, leads, pad, plucks and effects.

Everything is made from sines and seeded noise, so the same code always gives the same samples.
Pitched sounds are additive (band-limited by construction); looped ones hold a whole number of
cycles of every partial, so their loops are seamless.
"""

import math

import numpy as np

from redhill_support.xmwriter import C4_RATE, Instrument, Sample

RATE = 44100
NYQUIST_MARGIN = 9500.0  # partials stop here, so a sample played an octave up still does not alias


def seconds(length):
    return np.arange(int(round(length * RATE))) / RATE


def noise(frames, seed):
    return np.random.default_rng(seed).standard_normal(frames)


def spectral_filter(signal, response):
    """Filter a buffer by a zero-phase magnitude response given as a function of frequency (circular)."""
    spectrum = np.fft.rfft(signal)
    freqs = np.fft.rfftfreq(len(signal), 1.0 / RATE)
    return np.fft.irfft(spectrum * response(freqs), len(signal))


def lowpass(cutoff, order=2):
    return lambda f: 1.0 / np.sqrt(1.0 + (f / cutoff) ** (2 * order))


def highpass(cutoff, order=2):
    return lambda f: 1.0 / np.sqrt(1.0 + (cutoff / np.maximum(f, 1e-9)) ** (2 * order))


def bandpass(low, high, order=2):
    return lambda f: lowpass(high, order)(f) * highpass(low, order)(f)


def envelope(t, attack, decay):
    """Linear attack of `attack` seconds, then exponential decay with time constant `decay`."""
    rise = np.clip(t / attack, 0.0, 1.0) if attack > 0 else np.ones_like(t)
    return rise * np.exp(-np.maximum(t - attack, 0.0) / decay)


def pcm(signal, peak=0.97):
    """16-bit samples scaled to `peak` of full scale."""
    top = np.max(np.abs(signal))
    if top == 0:
        raise ValueError("silent sample")
    return np.round(signal / top * peak * 32767).astype(np.int16)


def tuning(pitch):
    """(relative_note, finetune) that make a sample whose tone is `pitch` Hz play in tune (A-4 = 440 Hz)."""
    semitones = 12.0 * math.log2(440.0 * RATE / (pitch * C4_RATE)) - 9.0
    relative = int(round(semitones))
    finetune = int(round((semitones - relative) * 128.0))
    return relative, max(-128, min(127, finetune))


def unpitched():
    """Tuning that plays a drum at its own rate on C-4."""
    return tuning(440.0 * 2 ** (-9 / 12))


def faded_tail(signal, length=0.03):
    """A one-shot ends at silence: a cut-off tail would click on every note."""
    n = min(len(signal) // 4, int(length * RATE))
    out = signal.copy()
    out[len(out) - n:] *= 0.5 + 0.5 * np.cos(np.linspace(0.0, np.pi, n))
    return out


def sampled(signal, name, pitch=None, loop=None, panning=128, peak=0.97):
    relative, finetune = tuning(pitch) if pitch else unpitched()
    if loop is None:
        signal = faded_tail(signal)
    return Sample(pcm(signal, peak), name=name, relative_note=relative, finetune=finetune,
                  loop=loop, panning=panning)


def additive(t, pitch, amplitude_of, decay_of=None, phase_seed=None):
    """Sum of harmonics k·pitch below the alias margin, each with its amplitude and optional decay rate."""
    out = np.zeros_like(t)
    rng = np.random.default_rng(phase_seed) if phase_seed is not None else None
    k = 1
    while k * pitch < NYQUIST_MARGIN:
        amp = amplitude_of(k)
        if amp:
            phase = rng.uniform(0, 2 * np.pi) if rng is not None else 0.0
            partial = amp * np.sin(2 * np.pi * k * pitch * t + phase)
            if decay_of is not None:
                partial *= np.exp(-t * decay_of(k))
            out += partial
        k += 1
    return out


def saw_amplitude(k):
    return 1.0 / k


def square_amplitude(k):
    return 1.0 / k if k % 2 else 0.0


# Drums

def kick():
    t = seconds(0.55)
    sweep = 46.0 + 120.0 * np.exp(-t / 0.028) + 60.0 * np.exp(-t / 0.006)
    phase = 2 * np.pi * np.cumsum(sweep) / RATE
    body = np.sin(phase) * envelope(t, 0.001, 0.19)
    click = spectral_filter(noise(len(t), 11), bandpass(1500, 6000)) * envelope(t, 0.0005, 0.004)
    return np.tanh(2.4 * (body + 0.25 * click / np.max(np.abs(click))))


def clap():
    t = seconds(0.45)
    burst = spectral_filter(noise(len(t), 21), bandpass(900, 4200))
    hits = np.zeros_like(t)
    for start in (0.0, 0.009, 0.019, 0.027):
        local = t - start
        hits += np.where(local >= 0, np.exp(-np.maximum(local, 0) / 0.0045), 0.0)
    tail = envelope(t - 0.027, 0.0, 0.11) * (t >= 0.027)
    room = spectral_filter(noise(len(t), 22), bandpass(600, 2500)) * envelope(t, 0.02, 0.16) * 0.25
    return burst * (hits + 0.55 * tail) + room


def snare():
    t = seconds(0.35)
    sweep = 190.0 + 60.0 * np.exp(-t / 0.01)
    phase = 2 * np.pi * np.cumsum(sweep) / RATE
    body = (np.sin(phase) + 0.4 * np.sin(1.7 * phase)) * envelope(t, 0.001, 0.045)
    rattle = spectral_filter(noise(len(t), 31), bandpass(1800, 9000)) * envelope(t, 0.001, 0.1)
    return 0.8 * body + rattle / np.max(np.abs(rattle))


def snap():
    t = seconds(0.3)
    crack = spectral_filter(noise(len(t), 41), bandpass(1800, 5000, 3)) * envelope(t, 0.0005, 0.012)
    ring = np.sin(2 * np.pi * 1700 * t) * envelope(t, 0.0005, 0.02) * 0.3
    room = spectral_filter(noise(len(t), 42), bandpass(1200, 6000)) * envelope(t, 0.01, 0.09) * 0.12
    return crack / np.max(np.abs(crack)) + ring + room


def metal(t, seed):
    # Square-ish partials at inharmonic ratios, the classic drum-machine cymbal source.
    rng = np.random.default_rng(seed)
    out = np.zeros_like(t)
    for f in (205.3, 304.4, 369.6, 522.7, 540.0, 800.0):
        out += np.sign(np.sin(2 * np.pi * f * 1.9 * t + rng.uniform(0, 2 * np.pi)))
    return out


def hat(length, decay, seed):
    t = seconds(length)
    source = 0.6 * metal(t, seed) + 2.0 * noise(len(t), seed + 1)
    return spectral_filter(source, highpass(7000, 3)) * envelope(t, 0.0005, decay)


def crash():
    t = seconds(2.2)
    source = 0.5 * metal(t, 61) + 2.5 * noise(len(t), 62)
    bright = spectral_filter(source, highpass(4500, 2)) * envelope(t, 0.002, 0.65)
    wash = spectral_filter(noise(len(t), 63), bandpass(2500, 9000)) * envelope(t, 0.05, 1.0) * 0.3
    return bright + wash


def tom():
    t = seconds(0.45)
    sweep = 120.0 + 70.0 * np.exp(-t / 0.05)
    phase = 2 * np.pi * np.cumsum(sweep) / RATE
    skin = spectral_filter(noise(len(t), 71), bandpass(200, 2000)) * envelope(t, 0.0005, 0.02) * 0.3
    return np.sin(phase) * envelope(t, 0.001, 0.2) + skin


def riser(length):
    """Noise whose band climbs over `length` seconds, with a rising tone under it, ending at full level."""
    t = seconds(length)
    raw = noise(len(t), 81)
    out = np.empty_like(raw)
    low = band = 0.0
    progress = t / length
    # The filter below stays stable only well under a sixth of the rate.
    cutoffs = 300.0 * (6000.0 / 300.0) ** progress
    coefficients = 2.0 * np.sin(np.pi * cutoffs / RATE)
    for i, x in enumerate(raw.tolist()):
        f = coefficients[i]
        high = x - low - 0.9 * band
        band += f * high
        low += f * band
        out[i] = band
    tone_freq = 110.0 * 2 ** (3 * progress)
    tone = np.sin(2 * np.pi * np.cumsum(tone_freq) / RATE) * 0.25
    level = 0.12 + 0.88 * progress ** 1.5
    return (out / np.max(np.abs(out)) + tone) * level


# Tonal instruments

BASS_PITCH = RATE / 800  # 55.125 Hz: a whole number of frames a cycle


def bass():
    t = seconds(0.42)
    # Upper partials die faster: a plucked low-pass sweep without a filter's phase smear.
    # A lighter fundamental leaves the lowest octave to the kick.
    body = additive(t, BASS_PITCH, lambda k: 0.6 if k == 1 else 1.0 / k, lambda k: 6.0 + 2.2 * k)
    sub = np.sin(2 * np.pi * BASS_PITCH * t) * 0.35
    return np.tanh(1.3 * (body + sub)) * envelope(t, 0.002, 0.22)


LOOP_SECONDS = 1.0  # loops of one second: partials at whole-hertz frequencies close seamlessly


def lead():
    t = seconds(LOOP_SECONDS)
    pitch = 441.0
    voices = [additive(t, f, saw_amplitude, phase_seed=seed) for f, seed in ((439.0, 1), (441.0, 2), (443.0, 3))]
    square = additive(t, pitch / 2, square_amplitude, phase_seed=4) * 0.35
    mix = sum(voices) + square
    return spectral_filter(mix, lowpass(4200, 2)), pitch


def pad():
    t = seconds(LOOP_SECONDS)
    pitch = 220.0
    mix = np.zeros_like(t)
    for offset, gain, seed in ((-3, 0.55, 1), (-2, 0.7, 2), (-1, 0.85, 3), (0, 1.0, 4), (1, 0.85, 5), (2, 0.7, 6),
                               (3, 0.55, 7)):
        mix += gain * additive(t, pitch + offset, saw_amplitude, phase_seed=seed + 10)
    return spectral_filter(mix, lowpass(1700, 2)), pitch


def plink():
    t = seconds(1.1)
    pitch = 440.0
    index = 2.2 * np.exp(-t / 0.06) + 0.25
    modulator = np.sin(2 * np.pi * 3.0 * pitch * t)
    bell = np.sin(2 * np.pi * pitch * t + index * modulator)
    shimmer = 0.18 * np.sin(2 * np.pi * 4.0 * pitch * t) * np.exp(-t / 0.08)
    return (bell + shimmer) * envelope(t, 0.0015, 0.32), pitch


def arp():
    t = seconds(0.32)
    pitch = 441.0
    tone = additive(t, pitch, square_amplitude, lambda k: 8.0 + 3.0 * k)
    return tone * envelope(t, 0.001, 0.09), pitch


def instruments():
    """The song's instruments in the order the patterns number them (1-based), keyed by name."""
    lead_wave, lead_pitch = lead()
    pad_wave, pad_pitch = pad()
    plink_wave, plink_pitch = plink()
    arp_wave, arp_pitch = arp()
    loop = ("forward", 0, int(LOOP_SECONDS * RATE))
    return [
        Instrument("kick", [sampled(kick(), "kick")]),
        Instrument("clap", [sampled(clap(), "clap")]),
        Instrument("snare", [sampled(snare(), "snare")]),
        Instrument("snap", [sampled(snap(), "snap")]),
        Instrument("closed hat", [sampled(hat(0.12, 0.028, 51), "closed hat")]),
        Instrument("open hat", [sampled(hat(0.45, 0.16, 53), "open hat")]),
        Instrument("crash", [sampled(crash(), "crash")]),
        Instrument("bass", [sampled(bass(), "bass", pitch=BASS_PITCH)]),
        Instrument("lead", [sampled(lead_wave, "lead", pitch=lead_pitch, loop=loop)],
                   volume_envelope=[(0, 0), (2, 64), (12, 46), (40, 38)], volume_sustain=3, fadeout=1400,
                   vibrato=(0, 40, 3, 14)),
        Instrument("pad", [sampled(pad_wave, "pad", pitch=pad_pitch, loop=loop)],
                   volume_envelope=[(0, 0), (14, 64), (30, 56)], volume_sustain=2, fadeout=500,
                   vibrato=(0, 0, 1, 6)),
        Instrument("plink", [sampled(plink_wave, "plink", pitch=plink_pitch)]),
        Instrument("arp", [sampled(arp_wave, "arp", pitch=arp_pitch)]),
        Instrument("riser", [sampled(riser(1.76), "riser")]),
        Instrument("tom", [sampled(tom(), "tom")]),
    ]
