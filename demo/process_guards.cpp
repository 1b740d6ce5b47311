// SPDX-License-Identifier: MIT
#include "process_guards.h"

#include <fcntl.h>
#include <unistd.h>

#include <atomic>
#include <cerrno>
#include <csignal>
#include <cstdlib>

namespace {

constexpr int kStandardDescriptors = 3;

std::atomic<void (*)()> terminationCleanup{nullptr};

// The library installs its own handlers only where it finds the default action, so one of
// ours in its place keeps them out; ours gives the signal its default action again at once.
void endByDefaultAction(int signal) {
  if (void (*cleanup)() = terminationCleanup.load()) {
    cleanup();
  }
  std::signal(signal, SIG_DFL);
  std::raise(signal);  // delivered when the handler returns, as it was blocked during it
}

void keepFatal(int signal) {
  struct sigaction current {};
  if (sigaction(signal, nullptr, &current) != 0 || current.sa_handler == SIG_IGN) {
    return;
  }
  struct sigaction ours {};
  ours.sa_handler = endByDefaultAction;
  sigemptyset(&ours.sa_mask);
  sigaction(signal, &ours, nullptr);
}

}  // namespace

void reopenStandardDescriptors() {
  for (int fd = 0; fd < kStandardDescriptors; ++fd) {
    if (fcntl(fd, F_GETFD) != -1 || errno != EBADF) {
      continue;
    }
    // The lowest free descriptor is this one: those below it are open by now.
    const int opened = open("/dev/null", O_RDWR);
    if (opened != fd) {
      // Nowhere to say it: standard error may be the very descriptor that is missing.
      std::_Exit(1);
    }
  }
}

void keepTerminationSignalsFatal() {
  keepFatal(SIGINT);
  keepFatal(SIGTERM);
}

void setTerminationCleanup(void (*cleanup)()) { terminationCleanup = cleanup; }
