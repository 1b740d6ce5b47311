// SPDX-License-Identifier: MIT
#include "callback_queue.h"

#include "mixer.h"
#include "module_player.h"

#include <new>

namespace tracksound {
namespace {

// Enough for every note of a busy block, so the mixing thread rarely allocates.
constexpr std::size_t kTriggerReserve = 1024;

thread_local std::int64_t runningCallbackFrame = -1;

}  // namespace

std::int64_t callbackHeardFrame() { return runningCallbackFrame; }

CallbackQueue::CallbackQueue() { triggers_.reserve(kTriggerReserve); }

// Mixed ahead and dropped by a stop or a move, those notes are never heard.
void CallbackQueue::dropAfter(const ModulePlayer &module, std::int64_t frame) {
  for (std::size_t i = next_; i < triggers_.size(); ++i) {
    if (triggers_[i].module == &module && triggers_[i].heardAt > frame) {
      triggers_[i].module = nullptr;
    }
  }
}

void CallbackQueue::forget(const ModulePlayer *module) {
  for (auto &trigger : triggers_) {
    if (trigger.module == module) {
      trigger.module = nullptr;
    }
  }
}

void CallbackQueue::run(Mutex &state) {
  while (next_ < triggers_.size()) {
    const InstrumentTrigger trigger = triggers_[next_++];
    if (trigger.module == nullptr) {
      continue;
    }
    const FMUSIC_CALLBACK callback = trigger.module->callback(trigger.instrument);
    if (callback == nullptr) {
      continue;
    }
    running_ = trigger.module;
    state.unlock();
    runningCallbackFrame = trigger.heardAt;
    callback(toHandle(trigger.module), trigger.instrument);
    runningCallbackFrame = -1;
    state.lock();
    running_ = nullptr;
    done_.notify_all();
  }
  clear();
}

void CallbackQueue::waitFor(const ModulePlayer *module, Mutex &state) {
  while (running_ == module) {
    state.wait(done_);
  }
}

void CallbackQueue::clear() {
  triggers_.clear();
  next_ = 0;
}

void CallbackQueue::afterFork() {
  running_ = nullptr;
  new (&done_) std::condition_variable;  // its waiters were threads of the parent
}

}  // namespace tracksound
