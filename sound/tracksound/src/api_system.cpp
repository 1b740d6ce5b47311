// SPDX-License-Identifier: MIT
// Exported system calls: version, output choice, start-up and shut-down, errors.
#include "error_state.h"
#include "library.h"
#include "tracksound.h"

#include <cstdlib>

using namespace tracksound;

namespace {

constexpr float kVersion = 3.75f;
constexpr int kMinRate = 4000;
constexpr int kMaxRate = 192000;
constexpr int kMaxChannels = 4096;

// The default: the sound server when one answers, else SDL's device. A driver named
// for SDL (SDL_AUDIODRIVER) is a choice of SDL's device, made by whoever runs the program.
std::unique_ptr<Output> openDefaultOutput(Mixer &mixer, int rate) {
  const char *sdlDriver = std::getenv("SDL_AUDIODRIVER");
  if (sdlDriver == nullptr || *sdlDriver == '\0') {
    if (std::unique_ptr<Output> server = openPulseOutput(mixer, rate)) {
      return server;
    }
  }
  return openSdlOutput(mixer, rate);
}

}  // namespace

extern "C" {

float FSOUND_GetVersion(void) { return kVersion; }

FSOUND_BOOL FSOUND_SetOutput(int outputType) {
  return guarded<FSOUND_BOOL>(0, FSOUND_ERR_INVALID_PARAM, [&]() -> FSOUND_BOOL {
    Library &lib = library();
    MutexLock lock(lib.lifecycle);
    if (!waitForClose(lib) || lib.output) {
      return fail<FSOUND_BOOL>(FSOUND_ERR_BUSY, 0);
    }
    if (outputType != FSOUND_OUTPUT_NOSOUND && outputType != FSOUND_OUTPUT_SDL &&
        outputType != TRACKSOUND_OUTPUT_MANUAL && outputType != TRACKSOUND_OUTPUT_PULSE) {
      return fail<FSOUND_BOOL>(FSOUND_ERR_INVALID_PARAM, 0);
    }
    lib.outputType = outputType;
    return 1;
  });
}

// A second call while initialised succeeds and changes nothing; so does one
// from a callback while a close waits for that callback to end.
FSOUND_BOOL FSOUND_Init(int mixRate, int maxSoftwareChannels, unsigned int /*flags*/) {
  return guarded<FSOUND_BOOL>(0, FSOUND_ERR_INIT, [&]() -> FSOUND_BOOL {
    Library &lib = library();
    MutexLock lock(lib.lifecycle);
    if (!waitForClose(lib) || lib.output) {
      return 1;
    }
    if (mixRate < kMinRate || mixRate > kMaxRate || maxSoftwareChannels < 1 || maxSoftwareChannels > kMaxChannels) {
      return fail<FSOUND_BOOL>(FSOUND_ERR_INVALID_PARAM, 0);
    }
    switch (lib.outputType) {
      case FSOUND_OUTPUT_NOSOUND: lib.output = openSilentOutput(lib.mixer, mixRate); break;
      case TRACKSOUND_OUTPUT_MANUAL: lib.output = openManualOutput(lib.mixer, mixRate); break;
      case TRACKSOUND_OUTPUT_PULSE: lib.output = openPulseOutput(lib.mixer, mixRate); break;
      default: lib.output = openDefaultOutput(lib.mixer, mixRate); break;
    }
    if (!lib.output) {
      return fail<FSOUND_BOOL>(FSOUND_ERR_INIT, 0);
    }
    MutexLock mixLock(lib.mixer.state());
    lib.mixer.session.initialised = true;
    lib.mixer.session.channels = maxSoftwareChannels;
    return 1;
  });
}

void FSOUND_Close(void) {
  guarded<int>(0, FSOUND_ERR_INVALID_PARAM, [&] {
    Library &lib = library();
    // From a callback this would wait for itself to finish.
    if (Mixer::onMixingThread()) {
      return fail(FSOUND_ERR_BUSY, 0);
    }
    shutDown(lib);
    return 0;
  });
}

int FSOUND_GetError(void) { return lastError(); }

// Nothing to do: mixing and decoding run on the output's own threads, or in
// TRACKSOUND_Render on the manual output.
void FSOUND_Update(void) {}

}  // extern "C"
