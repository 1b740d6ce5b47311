// SPDX-License-Identifier: MIT
// The instrument callbacks of the notes a block began: run after the block, one at a
// time, with the state lock let go around each call so that a callback may call back
// into the library. A module freed meanwhile is not called back; on the silent output,
// neither is one stopped or moved, for the notes mixed after the frame heard.
#pragma once

#include "instrument_trigger.h"
#include "mutex.h"

#include <condition_variable>
#include <cstddef>
#include <cstdint>
#include <vector>

namespace tracksound {

// Belongs to the mixer, under its state lock: every call but the constructor's is made holding it.
class CallbackQueue {
 public:
  CallbackQueue();

  // Where a block's players append the notes they begin.
  std::vector<InstrumentTrigger> &triggers() { return triggers_; }
  // Forgets the module's callbacks not yet run for notes heard after `frame`.
  void dropAfter(const ModulePlayer &module, std::int64_t frame);
  // Forgets every callback of the module not yet run.
  void forget(const ModulePlayer *module);
  // Runs what the last block collected, letting go of `state` around each call.
  void run(Mutex &state) REQUIRES(state);
  // Waits (letting go of `state`) until no callback of `module` runs on another thread.
  void waitFor(const ModulePlayer *module, Mutex &state) REQUIRES(state);
  void clear();
  // In the child of a fork: forgets the callback the parent's mixing thread was running.
  void afterFork();

 private:
  std::vector<InstrumentTrigger> triggers_;  // collected by the last block
  std::size_t next_ = 0;
  const ModulePlayer *running_ = nullptr;  // its callback runs, the lock let go
  std::condition_variable done_;
};

// Inside an instrument callback on this thread: the output frame at which its
// note is heard; -1 elsewhere.
std::int64_t callbackHeardFrame();

}  // namespace tracksound
