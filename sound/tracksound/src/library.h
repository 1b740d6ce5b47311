// SPDX-License-Identifier: MIT
// The library's one process-wide state: output choice, the output, the mixer.
#pragma once

#include "mixer.h"
#include "mutex.h"
#include "output.h"
#include "thread_annotations.h"

#include <condition_variable>
#include <memory>

namespace tracksound {

// Locks, each taken only after those before it: lifecycle, the manual output's render
// lock, the mixer's state lock (which guards mixer.session too), a stream's own.
struct Library {
  Library();   // makes fork safe: see library.cpp
  ~Library();  // shuts down like FSOUND_Close if the program never did

  Mutex lifecycle ACQUIRED_BEFORE(mixer.state_);  // serialises FSOUND_SetOutput, FSOUND_Init, FSOUND_Close
  // A close stops the output without holding `lifecycle`, so that callbacks on
  // the mixing thread it waits for may call into the library meanwhile.
  bool closing GUARDED_BY(lifecycle) = false;
  std::condition_variable closed;  // notified as a close finishes
  int outputType GUARDED_BY(lifecycle) = FSOUND_OUTPUT_SDL;
  std::unique_ptr<Output> output GUARDED_BY(lifecycle);
  int rendering GUARDED_BY(lifecycle) = 0;  // calls mixing on demand right now
  std::condition_variable renderingDone;

  Mixer mixer;
};

Library &library();

// Waits (letting go of `lifecycle`) until no close is under way. False, without
// waiting, on the mixing thread while one is: that close waits for the caller.
bool waitForClose(Library &lib) REQUIRES(lib.lifecycle);

// Stops the output and frees every module and stream, once no close is under way
// and no call mixes on demand. Not from the mixing thread.
void shutDown(Library &lib) EXCLUDES(lib.lifecycle, lib.mixer.state());

// A song's patterns are many blocks that malloc keeps once freed, a hundred
// megabytes for a large one: after freeing songs, this hands them back.
void returnFreedMemory();

}  // namespace tracksound
