// SPDX-License-Identifier: MIT
// The position reported against the position heard through a sound server: private
// servers play into a null sink whose monitor is recorded with the server's own timing;
// each row of clicks.xm (and each 100 ms of clicks.wav) starts with a click, so the
// moment it was heard is found in the recording and set against the moment the library
// reported it (sound/tracksound/tests/heard_measure.h, shared with the server tests).
// Also the server's underrun count, quiet and beside busy processes.
//   server_heard_bench [--runs N] [--busy N] [--server pulse|pulse100|pipewire|all]
#include "heard_measure.h"
#include "sound_server.h"
#include "tracksound.h"

#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

using namespace tracksound_test;

namespace {

struct ServerCase {
  const char *name;
  ServerKind kind;
  const char *latencyMsec;  // PULSE_LATENCY_MSEC for the library's stream, or null
};

const ServerCase kServers[] = {
    {"pulse", ServerKind::PulseAudio, nullptr},
    {"pulse100", ServerKind::PulseAudio, "100"},
    {"pipewire", ServerKind::PipeWire, nullptr},
};

void summarise(const char *what, const std::vector<double> &ms, long underruns, int failed) {
  const HeardFigures f = heardFigures(ms);
  std::printf("%-28s %6zu changes  mean %+7.2f ms  sd %6.2f ms  worst %6.2f ms  underruns %ld  runs failed %d\n", what,
              f.count, f.mean, f.sd, f.worst, underruns, failed);
}

}  // namespace

int main(int argc, char **argv) {
  int runs = 3;
  int busy = 0;
  std::string only = "all";
  for (int i = 1; i + 1 < argc; i += 2) {
    if (std::strcmp(argv[i], "--runs") == 0) {
      runs = std::atoi(argv[i + 1]);
    }
    if (std::strcmp(argv[i], "--busy") == 0) {
      busy = std::atoi(argv[i + 1]);
    }
    if (std::strcmp(argv[i], "--server") == 0) {
      only = argv[i + 1];
    }
  }
  // Busy processes beside the library: each spins on a core of its own choosing.
  std::vector<pid_t> spinners;
  for (int i = 0; i < busy; ++i) {
    const pid_t pid = fork();
    if (pid == 0) {
      volatile unsigned long n = 0;
      for (;;) {
        n = n + 1;
      }
    }
    if (pid > 0) {
      spinners.push_back(pid);
    }
  }
  const double lag = rowClickLag();
  std::printf("%d busy processes, %d runs each; reported less heard (negative: reported early)\n", busy, runs);
  for (const ServerCase &server : kServers) {
    if (only != "all" && only != server.name) {
      continue;
    }
    for (const bool rows : {true, false}) {
      std::vector<double> all;
      long underruns = 0;
      int failed = 0;
      for (int r = 0; r < runs; ++r) {
        const HeardRun run = measureHeard({server.kind, server.latencyMsec, rows, false}, lag);
        if (!run.problem.empty()) {
          ++failed;
          std::printf("  %s: %s\n", server.name, run.problem.c_str());
          continue;
        }
        all.insert(all.end(), run.offsetsMs.begin(), run.offsetsMs.end());
        underruns += std::max(run.underruns, 0L);
      }
      summarise((std::string(server.name) + (rows ? " rows" : " stream time")).c_str(), all, underruns, failed);
    }
  }
  for (const pid_t pid : spinners) {
    kill(pid, SIGKILL);
    waitpid(pid, nullptr, 0);
  }
  return 0;
}
