// SPDX-License-Identifier: MIT
// Magnitude spectrum of the mix's last samples.
#pragma once

#include "mix_block.h"

namespace tracksound {

constexpr int kSpectrumBins = kSpectrumWindow / 2;

// Hann-windowed, scaled so a full-scale sine centred on a bin reads about 1.0 there.
// `samples` holds kSpectrumWindow values; `magnitudes` receives kSpectrumBins.
void computeSpectrum(const float *samples, float *magnitudes);

}  // namespace tracksound
