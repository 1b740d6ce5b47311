#include "inst_events.h"

#include <boost/python.hpp>

#include <algorithm>
#include <deque>
#include <map>
#include <mutex>

namespace bp = boost::python;

namespace {

// Shared with the mixing thread: the lock is held only to push, pop or purge, never while
// Python runs, so the mixing thread never waits on the interpreter.
class InstEventQueue {
public:
  void push(const InstEvent &event) {
    std::lock_guard<std::mutex> lock(mutex);
    events.push_back(event);
  }

  bool pop(InstEvent &event) {
    std::lock_guard<std::mutex> lock(mutex);
    if (events.empty()) {
      return false;
    }
    event = events.front();
    events.pop_front();
    return true;
  }

  void purge(FMUSIC_MODULE *module) {
    std::lock_guard<std::mutex> lock(mutex);
    events.erase(std::remove_if(events.begin(), events.end(),
                                [module](const InstEvent &event) { return event.module == module; }),
                 events.end());
  }

  std::size_t size() {
    std::lock_guard<std::mutex> lock(mutex);
    return events.size();
  }

private:
  std::mutex mutex;
  std::deque<InstEvent> events;
};

using InstCallbacks = std::map<FMUSIC_MODULE *, bp::object>;

// Both live until the process ends and are never destroyed: the mixing thread may still
// queue during exit, and the callables must not be released after the interpreter is gone.
InstEventQueue &instEvents() {
  static auto *queue = new InstEventQueue;
  return *queue;
}

InstCallbacks &instCallbacks() {
  static auto *callbacks = new InstCallbacks;
  return *callbacks;
}

}  // namespace

void onInstrument(FMUSIC_MODULE *module, unsigned char instrument) {
  // Runs on the library's thread: no exception may escape into C.
  try {
    instEvents().push(InstEvent{module, instrument});
  } catch (...) {
  }
}

void deliverInstEvents() {
  InstEvent event;
  while (instEvents().pop(event)) {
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

void setModuleCallback(FMUSIC_MODULE *module, const bp::object &callable) {
  bp::object &slot = instCallbacks()[module];
  // Released only once the registry is consistent: its finaliser may run Python code.
  bp::object replaced = slot;
  slot = callable;
}

void forgetModule(FMUSIC_MODULE *module) {
  instEvents().purge(module);
  InstCallbacks &callbacks = instCallbacks();
  auto entry = callbacks.find(module);
  if (entry == callbacks.end()) {
    return;
  }
  bp::object released = entry->second;
  callbacks.erase(entry);
}

std::size_t queuedInstEvents() { return instEvents().size(); }
