// SPDX-License-Identifier: MIT
#include "fmod_fft.h"

#include <tracksound.h>

#include <cmath>
#include <stdexcept>

static_assert(fmodFFT::kBins == FSOUND_SPECTRUM_BINS, "the library's spectrum size");

namespace {

float sumRange(const std::array<float, fmodFFT::kBins> &values, int first, int end) {
  if (first < 0) {
    first = 0;
  }
  if (end > fmodFFT::kBins) {
    end = fmodFFT::kBins;
  }
  // Single precision, ascending, rounded after each step: scripts rely on the exact sums.
  float sum = 0.0f;
  for (int bin = first; bin < end; ++bin) {
    sum += values[bin];
  }
  return sum;
}

}  // namespace

fmodFFT::fmodFFT() : spectrum_{}, smoothSpectrum_{} {}

void fmodFFT::updateSpectrum(float factor) {
  // A NaN would poison the smoothed copy for good: even factor 1 keeps old * 0.
  if (std::isnan(factor)) {
    throw std::invalid_argument("smoothing factor is not a number");
  }
  const float *current = FSOUND_DSP_GetSpectrum();
  if (current == nullptr) {
    return;
  }
  for (int bin = 0; bin < kBins; ++bin) {
    spectrum_[bin] = current[bin];
  }
  if (factor > 1.0f) {
    factor = 1.0f;
  } else if (factor < 0.0f) {
    factor = 0.0f;
  }
  for (int bin = 0; bin < kBins; ++bin) {
    smoothSpectrum_[bin] = smoothSpectrum_[bin] * (1.0f - factor) + factor * spectrum_[bin];
  }
}

float fmodFFT::getSpectralDensity(int first, int end) { return sumRange(spectrum_, first, end); }

float fmodFFT::getSmoothSpectralDensity(int first, int end) { return sumRange(smoothSpectrum_, first, end); }
