// SPDX-License-Identifier: MIT
#include "library.h"

#include "module_player.h"
#include "stream_player.h"

#include <malloc.h>
#include <pthread.h>

#include <vector>

namespace tracksound {
namespace {

// What a child of fork inherits but cannot stop: the mixing and decoding
// threads do not exist there, and destructors would wait for them. Kept
// reachable for good, one batch per fork.
struct Abandoned {
  std::unique_ptr<Output> output;
  std::vector<std::unique_ptr<ModulePlayer>> modules;
  std::vector<std::unique_ptr<StreamPlayer>> streams;
  Abandoned *previous = nullptr;
};
Abandoned *abandoned = nullptr;

// Fork with both locks held, so the child gets the state whole, never half changed.
// The analysis cannot follow a lock from one handler to the next.
void prepareFork() NO_THREAD_SAFETY_ANALYSIS {
  Library &lib = library();
  lib.lifecycle.lock();
  lib.mixer.state().lock();
}

void parentAfterFork() NO_THREAD_SAFETY_ANALYSIS {
  Library &lib = library();
  lib.mixer.state().unlock();
  lib.lifecycle.unlock();
}

// The child starts closed: FSOUND_Init starts it afresh, and handles from
// before the fork are stale there.
void childAfterFork() NO_THREAD_SAFETY_ANALYSIS {
  Library &lib = library();
  auto *left = new Abandoned;
  left->output = std::move(lib.output);
  lib.mixer.takeAll(left->modules, left->streams);
  lib.mixer.afterFork();
  left->previous = abandoned;
  abandoned = left;
  lib.mixer.session.initialised = false;
  lib.mixer.session.spectrumActive = false;
  lib.closing = false;
  lib.rendering = 0;
  // Their waiters were threads of the parent.
  new (&lib.closed) std::condition_variable;
  new (&lib.renderingDone) std::condition_variable;
  lib.mixer.state().unlock();
  lib.lifecycle.unlock();
}

}  // namespace

Library &library() {
  static Library instance;
  return instance;
}

Library::Library() { pthread_atfork(&prepareFork, &parentAfterFork, &childAfterFork); }

Library::~Library() { shutDown(*this); }

void returnFreedMemory() {
#ifdef __GLIBC__
  malloc_trim(0);
#endif
}

bool waitForClose(Library &lib) {
  if (!lib.closing) {
    return true;
  }
  if (Mixer::onMixingThread()) {
    return false;
  }
  while (lib.closing) {
    lib.lifecycle.wait(lib.closed);
  }
  return true;
}

void shutDown(Library &lib) {
  MutexLock lock(lib.lifecycle);
  // One close at a time, and none under a call that mixes on demand, unless that call is this
  // thread's own (exit() from a callback it runs): it will never return to be waited for.
  while (lib.closing || (lib.rendering > 0 && !Mixer::onMixingThread())) {
    lib.lifecycle.wait(lib.closing ? lib.closed : lib.renderingDone);
  }
  if (!lib.output) {
    return;
  }
  lib.closing = true;
  std::unique_ptr<Output> output = std::move(lib.output);
  lock.unlock();
  output.reset();  // first: no mixing thread may touch what is freed below
  std::vector<std::unique_ptr<ModulePlayer>> modules;
  std::vector<std::unique_ptr<StreamPlayer>> streams;
  {
    MutexLock mixLock(lib.mixer.state());
    lib.mixer.takeAll(modules, streams);
    lib.mixer.session.initialised = false;
    lib.mixer.session.spectrumActive = false;
  }
  modules.clear();
  streams.clear();  // joins the stream workers, outside every lock
  returnFreedMemory();
  lock.lock();
  lib.closing = false;
  lock.unlock();
  lib.closed.notify_all();
}

}  // namespace tracksound
