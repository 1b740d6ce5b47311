// SPDX-License-Identifier: MIT
// fmodFFT (Python `FFT`): the spectrum of the mix, raw and smoothed, summed over bin ranges.
#pragma once

#include <array>

class fmodFFT {
 public:
  static constexpr int kBins = 512;

  fmodFFT();

  // Takes the library's current spectrum and blends it into the smoothed copy by `factor`
  // (clamped to 0..1). Without a spectrum from the library nothing changes.
  void updateSpectrum(float factor);
  // Sums over [first, end), first raised to 0 and end lowered to 512.
  float getSpectralDensity(int first, int end);
  float getSmoothSpectralDensity(int first, int end);

 private:
  std::array<float, kBins> spectrum_;
  std::array<float, kBins> smoothSpectrum_;
};
