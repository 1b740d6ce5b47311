// The library's one process-wide state: output choice, the output, the mixer.
#pragma once

#include "mixer.h"
#include "output.h"

#include <condition_variable>
#include <memory>
#include <mutex>

namespace tracksound {

struct Library {
  Library();   // makes fork safe: see library.cpp
  ~Library();  // shuts down like FSOUND_Close if the program never did

  std::mutex lifecycle;  // serialises FSOUND_SetOutput, FSOUND_Init, FSOUND_Close
  // A close stops the output without holding `lifecycle`, so that callbacks on
  // the mixing thread it waits for may call into the library meanwhile.
  bool closing = false;                // lifecycle
  std::condition_variable closed;      // notified as a close finishes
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

// Waits on `lock` (of `lifecycle`) until no close is under way. False, without
// waiting, on the mixing thread while one is: that close waits for the caller.
bool waitForClose(Library &lib, std::unique_lock<std::mutex> &lock);

// Stops the output and frees every module and stream, once no close is under way
// and no call mixes on demand. Not from the mixing thread.
void shutDown(Library &lib);

// A song's patterns are many blocks that malloc keeps once freed, a hundred
// megabytes for a large one: after freeing songs, this hands them back.
void returnFreedMemory();

}  // namespace tracksound
