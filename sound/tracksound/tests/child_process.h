// SPDX-License-Identifier: MIT
// Cases that may hang, fork or end the process run in a child with a deadline.
#pragma once

#include "test_support.h"

#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <functional>
#include <string>

namespace tracksound_test {

// Runs `body` in a child process, which ends with `body`'s result as its exit
// status (or however `body` ends it). Empty when the child exited with status 0
// within `deadline` seconds; otherwise what went wrong. A child past the deadline is killed.
inline std::string runInChild(const std::function<int()> &body, double deadline) {
  const pid_t child = fork();
  if (child < 0) {
    return "fork failed";
  }
  if (child == 0) {
    _exit(body());
  }
  int status = 0;
  const auto start = Clock::now();
  while (waitpid(child, &status, WNOHANG) == 0) {
    if (secondsSince(start) > deadline) {
      kill(child, SIGKILL);
      waitpid(child, &status, 0);
      return "still running after " + std::to_string(deadline) + " s: hung";
    }
    sleepSeconds(0.01);
  }
  if (WIFSIGNALED(status)) {
    return "killed by signal " + std::to_string(WTERMSIG(status));
  }
  if (WEXITSTATUS(status) != 0) {
    return "exit status " + std::to_string(WEXITSTATUS(status));
  }
  return "";
}

}  // namespace tracksound_test
