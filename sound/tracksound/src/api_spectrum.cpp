// SPDX-License-Identifier: MIT
// Exported spectrum calls: the one FFT unit and the spectrum it gives.
#include "error_state.h"
#include "library.h"
#include "spectrum.h"
#include "tracksound.h"

#include <array>

struct FSOUND_DSPUNIT {};

using namespace tracksound;

namespace {

FSOUND_DSPUNIT fftUnit;

}  // namespace

extern "C" {

FSOUND_DSPUNIT *FSOUND_DSP_GetFFTUnit(void) {
  return guarded<FSOUND_DSPUNIT *>(nullptr, FSOUND_ERR_INVALID_PARAM, []() -> FSOUND_DSPUNIT * {
    Library &lib = library();
    MutexLock lock(lib.mixer.state());
    if (!lib.mixer.session.initialised) {
      return fail<FSOUND_DSPUNIT *>(FSOUND_ERR_UNINITIALIZED, nullptr);
    }
    return &fftUnit;
  });
}

FSOUND_BOOL FSOUND_DSP_SetActive(FSOUND_DSPUNIT *unit, FSOUND_BOOL active) {
  return guarded<FSOUND_BOOL>(0, FSOUND_ERR_INVALID_PARAM, [&]() -> FSOUND_BOOL {
    Library &lib = library();
    MutexLock lock(lib.mixer.state());
    if (!lib.mixer.session.initialised) {
      return fail<FSOUND_BOOL>(FSOUND_ERR_UNINITIALIZED, 0);
    }
    if (unit != &fftUnit) {
      return fail<FSOUND_BOOL>(FSOUND_ERR_INVALID_PARAM, 0);
    }
    lib.mixer.session.spectrumActive = active != 0;
    return 1;
  });
}

// Computed on demand from the mixer's history: the same numbers as computing
// every block, at no cost to the mixing thread. One array per calling thread.
float *FSOUND_DSP_GetSpectrum(void) {
  return guarded<float *>(nullptr, FSOUND_ERR_MEMORY, []() -> float * {
    thread_local std::array<float, kSpectrumBins> magnitudes{};
    std::array<float, kSpectrumWindow> samples{};
    Library &lib = library();
    {
      MutexLock lock(lib.mixer.state());
      if (!lib.mixer.session.initialised) {
        return fail<float *>(FSOUND_ERR_UNINITIALIZED, nullptr);
      }
      if (!lib.mixer.session.spectrumActive) {
        return fail<float *>(FSOUND_ERR_INVALID_PARAM, nullptr);
      }
      lib.mixer.copyHistory(samples.data());
    }
    computeSpectrum(samples.data(), magnitudes.data());
    return magnitudes.data();
  });
}

}  // extern "C"
