// SPDX-License-Identifier: MIT
#include "inst_events.h"

#include <boost/python.hpp>

#include <algorithm>
#include <deque>
#include <map>
#include <mutex>
#include <vector>

namespace bp = boost::python;

namespace {

// What Python threads took from the ring and have not delivered yet, ordered by heard frame.
// The lock is taken only by Python-side code, never while Python code runs, so that a
// callable may deliver again and threads may deliver at once.
struct WaitingEvents {
  std::mutex mutex;
  std::deque<InstEvent> events;
  std::vector<InstEvent> drained;
  std::uint64_t dropped = 0;
};

using InstCallbacks = std::map<FMUSIC_MODULE *, bp::object>;

// Written by the System's constructor, read by Python threads: under the interpreter's lock.
bool mixedAheadIsHeard = true;

// Zero-initialised at load time and never destroyed: the mixing thread may record into it
// from the first note to the process's last moment, and it allocates nothing.
InstEventRing recorded;

// Both live until the process ends and are never destroyed: the callables must not be
// released after the interpreter is gone.
WaitingEvents &waitingEvents() {
  static auto *waiting = [] {
    auto *made = new WaitingEvents;
    made->drained.reserve(InstEventRing::kCapacity);
    return made;
  }();
  return *waiting;
}

InstCallbacks &instCallbacks() {
  static auto *callbacks = new InstCallbacks;
  return *callbacks;
}

// Moves what the mixing thread recorded into `waiting`, each event after those heard no later
// than it. Caller holds waiting.mutex.
void collect(WaitingEvents &waiting) {
  waiting.dropped += recorded.drain(waiting.drained);
  // Emptied however the loop ends: an event is never taken twice.
  struct Emptied {
    std::vector<InstEvent> &drained;
    ~Emptied() { drained.clear(); }
  } emptied{waiting.drained};
  for (const InstEvent &event : waiting.drained) {
    auto at = std::upper_bound(waiting.events.begin(), waiting.events.end(), event.frame,
                               [](long long frame, const InstEvent &kept) { return frame < kept.frame; });
    waiting.events.insert(at, event);
  }
  while (waiting.events.size() > kKeptInstEvents) {
    waiting.events.pop_front();
    ++waiting.dropped;
  }
}

// The next event whose note is heard by the time the frames before `heard` are, taken out
// of the waiting ones. A note that starts on `heard` itself is not heard yet, as the library
// reports the order and row of the frame before it.
bool takeHeard(long long heard, InstEvent &event) {
  WaitingEvents &waiting = waitingEvents();
  std::lock_guard<std::mutex> lock(waiting.mutex);
  collect(waiting);
  if (waiting.events.empty() || waiting.events.front().frame >= heard) {
    return false;
  }
  event = waiting.events.front();
  waiting.events.pop_front();
  return true;
}

}  // namespace

void onInstrument(FMUSIC_MODULE *module, unsigned char instrument) {
  // Outside a callback (never, from the library) the frame is -1: due at once.
  recorded.push(InstEvent{module, instrument, TRACKSOUND_GetCallbackFrame()});
}

void deliverInstEvents() {
  // Read once: events that fall due while callables run wait for the next call, so that slow
  // callables cannot keep one call going for as long as the music plays.
  const long long heard = TRACKSOUND_GetHeardFrame();
  InstEvent event;
  while (takeHeard(heard, event)) {
    InstCallbacks &callbacks = instCallbacks();
    auto entry = callbacks.find(event.module);
    if (entry == callbacks.end()) {
      continue;
    }
    // Our own reference: the callable may replace itself or drop its module while it runs.
    bp::object callable = entry->second;
    bp::call<void>(callable.ptr(), static_cast<int>(event.instrument));
  }
}

void setMixedAheadIsHeard(bool heard) { mixedAheadIsHeard = heard; }

void dropEventsNeverHeard(FMUSIC_MODULE *module, long long heard) {
  if (mixedAheadIsHeard) {
    return;
  }
  WaitingEvents &waiting = waitingEvents();
  std::lock_guard<std::mutex> lock(waiting.mutex);
  collect(waiting);
  waiting.events.erase(
      std::remove_if(waiting.events.begin(), waiting.events.end(),
                     [&](const InstEvent &event) { return event.module == module && event.frame >= heard; }),
      waiting.events.end());
}

void setModuleCallback(FMUSIC_MODULE *module, const bp::object &callable) {
  bp::object &slot = instCallbacks()[module];
  // Released only once the registry is consistent: its finaliser may run Python code.
  bp::object replaced = slot;
  slot = callable;
}

void forgetModule(FMUSIC_MODULE *module) {
  {
    WaitingEvents &waiting = waitingEvents();
    std::lock_guard<std::mutex> lock(waiting.mutex);
    collect(waiting);
    waiting.events.erase(std::remove_if(waiting.events.begin(), waiting.events.end(),
                                        [module](const InstEvent &event) { return event.module == module; }),
                         waiting.events.end());
  }
  InstCallbacks &callbacks = instCallbacks();
  auto entry = callbacks.find(module);
  if (entry == callbacks.end()) {
    return;
  }
  bp::object released = entry->second;
  callbacks.erase(entry);
}

std::size_t queuedInstEvents() {
  WaitingEvents &waiting = waitingEvents();
  std::lock_guard<std::mutex> lock(waiting.mutex);
  collect(waiting);
  return waiting.events.size();
}

std::uint64_t droppedInstEvents() {
  WaitingEvents &waiting = waitingEvents();
  std::lock_guard<std::mutex> lock(waiting.mutex);
  collect(waiting);
  return waiting.dropped;
}
