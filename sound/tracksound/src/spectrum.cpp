// SPDX-License-Identifier: MIT
#include "spectrum.h"

#include <kiss_fftr.h>

#include <array>
#include <cmath>
#include <memory>

namespace tracksound {
namespace {

// The Hann window sums to N/2, and a sine of amplitude A puts A/2 of it in its bin: A * N/4.
constexpr float kScale = 4.0f / kSpectrumWindow;

struct ConfigFree {
  void operator()(kiss_fftr_cfg cfg) const { kiss_fftr_free(cfg); }
};

const std::array<float, kSpectrumWindow> &hannWindow() {
  static const auto window = [] {
    std::array<float, kSpectrumWindow> w{};
    for (int n = 0; n < kSpectrumWindow; ++n) {
      w[static_cast<std::size_t>(n)] = static_cast<float>(0.5 - 0.5 * std::cos(2.0 * M_PI * n / kSpectrumWindow));
    }
    return w;
  }();
  return window;
}

}  // namespace

void computeSpectrum(const float *samples, float *magnitudes) {
  // kiss_fftr keeps scratch space in its configuration: one per thread.
  thread_local std::unique_ptr<kiss_fftr_state, ConfigFree> config(
      kiss_fftr_alloc(kSpectrumWindow, 0, nullptr, nullptr));
  if (!config) {
    throw std::bad_alloc();
  }
  const auto &window = hannWindow();
  std::array<float, kSpectrumWindow> windowed{};
  for (std::size_t i = 0; i < windowed.size(); ++i) {
    windowed[i] = samples[i] * window[i];
  }
  std::array<kiss_fft_cpx, kSpectrumBins + 1> bins{};
  kiss_fftr(config.get(), windowed.data(), bins.data());
  for (std::size_t k = 0; k < kSpectrumBins; ++k) {
    magnitudes[k] = kScale * std::hypot(bins[k].r, bins[k].i);
  }
}

}  // namespace tracksound
