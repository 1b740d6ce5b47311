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
void prepareFork() {
  Library &lib = library();
  lib.lifecycle.lock();
  lib.mixer.mutex().lock();
}

void parentAfterFork() {
  Library &lib = library();
  lib.mixer.mutex().unlock();
  lib.lifecycle.unlock();
}

// The child starts closed: FSOUND_Init starts it afresh, and handles from
// before the fork are stale there.
void childAfterFork() {
  Library &lib = library();
  auto *left = new Abandoned;
  left->output = std::move(lib.output);
  lib.mixer.takeAll(left->modules, left->streams);
  lib.mixer.afterFork();
  left->previous = abandoned;
  abandoned = left;
  lib.initialised = false;
  lib.spectrumActive = false;
  lib.closing = false;
  lib.rendering = 0;
  // Their waiters were threads of the parent.
  new (&lib.closed) std::condition_variable;
  new (&lib.renderingDone) std::condition_variable;
  lib.mixer.mutex().unlock();
  lib.lifecycle.unlock();
}

}  // namespace

Library &library() {
  static Library instance;
  return instance;
}

Library::Library() { pthread_atfork(&prepareFork, &parentAfterFork, &childAfterFork); }

Library::~Library() { shutDown(*this); }

void returnFreedMemory() { malloc_trim(0); }

bool waitForClose(Library &lib, std::unique_lock<std::mutex> &lock) {
  if (!lib.closing) return true;
  if (Mixer::onMixingThread()) return false;
  lib.closed.wait(lock, [&] { return !lib.closing; });
  return true;
}

void shutDown(Library &lib) {
  std::unique_lock<std::mutex> lock(lib.lifecycle);
  // One close at a time, and none under a call that mixes on demand, unless that call is this
  // thread's own (exit() from a callback it runs): it will never return to be waited for.
  const auto renderingElsewhere = [&] { return lib.rendering > 0 && !Mixer::onMixingThread(); };
  while (lib.closing || renderingElsewhere()) (lib.closing ? lib.closed : lib.renderingDone).wait(lock);
  if (!lib.output) return;
  lib.closing = true;
  std::unique_ptr<Output> output = std::move(lib.output);
  lock.unlock();
  output.reset();  // first: no mixing thread may touch what is freed below
  std::vector<std::unique_ptr<ModulePlayer>> modules;
  std::vector<std::unique_ptr<StreamPlayer>> streams;
  {
    std::lock_guard<std::mutex> mixLock(lib.mixer.mutex());
    lib.mixer.takeAll(modules, streams);
    lib.initialised = false;
    lib.spectrumActive = false;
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
