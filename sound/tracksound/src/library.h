// The library's one process-wide state: output choice, the output, the mixer.
#pragma once

#include <condition_variable>
#include <memory>
#include <mutex>

#include "mixer.h"
#include "output.h"

namespace tracksound {

struct Library {
  ~Library();  // shuts down like FSOUND_Close if the program never did

  std::mutex lifecycle;  // serialises FSOUND_SetOutput, FSOUND_Init, FSOUND_Close
  int outputType = FSOUND_OUTPUT_SDL;  // lifecycle
  std::unique_ptr<Output> output;      // lifecycle
  int rendering = 0;                   // lifecycle: calls mixing on demand right now
  std::condition_variable renderingDone;

  Mixer mixer;
  // Guarded by mixer.mutex():
  bool initialised = false;
  int channels = 0;
  bool spectrumActive = false;
};

Library &library();

// Stops the output and frees every module and stream. Caller holds `lifecycle`.
void shutDown(Library &lib);

}  // namespace tracksound
