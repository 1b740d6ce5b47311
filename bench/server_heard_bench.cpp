// The position reported against the position heard through a sound server: private
// servers play into a null sink whose monitor is recorded with the server's own timing;
// each row of clicks.xm (and each 100 ms of clicks.wav) starts with a click, so the
// moment it was heard is found in the recording and set against the moment the library
// reported it. Also the server's underrun count, quiet and beside busy processes.
//   server_heard_bench [--runs N] [--busy N] [--server pulse|pulse100|pipewire|all]
#include "library.h"
#include "sound_server.h"
#include "tracksound.h"

#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cmath>
#include <cstdio>
#include <cstring>
#include <map>
#include <string>
#include <vector>

using namespace tracksound_test;

namespace {

constexpr int kRate = 44100;
// clicks.xm: 60 ms a row, 4 orders of 16 rows. clicks.wav: a click every 100 ms.
constexpr std::int64_t kRowFrames = 2646;
constexpr int kSongRows = 64;
constexpr int kStreamClicks = 35;

std::string fixture(const char *name) { return std::string(TRACKSOUND_FIXTURE_DIR) + "/" + name; }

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

// How many frames after a row's start the library's mix reaches a click's threshold
// (the note's volume ramp), read from the manual output.
double rowClickLag() {
  FSOUND_SetOutput(TRACKSOUND_OUTPUT_MANUAL);
  FSOUND_Init(kRate, 32, 0);
  FMUSIC_MODULE *mod = FMUSIC_LoadSong(fixture("clicks.xm").c_str());
  FMUSIC_PlaySong(mod);
  std::vector<short> stereo(2 * 16 * kRowFrames);
  TRACKSOUND_Render(stereo.data(), static_cast<int>(stereo.size() / 2));
  FSOUND_Close();
  std::vector<float> left;
  for (std::size_t i = 0; i < stereo.size(); i += 2) left.push_back(stereo[i] / 32768.0f);
  const std::vector<std::int64_t> starts = clickStarts(left, 441);
  double lag = 0;
  for (std::size_t i = 0; i < starts.size(); ++i) lag += static_cast<double>(starts[i]) - kRowFrames * i;
  return starts.empty() ? 0 : lag / static_cast<double>(starts.size());
}

struct Run {
  std::vector<double> offsetsMs;  // reported less heard, one per change placed
  long underruns = -1;
  std::string problem;
};

// One song (or stream) through a fresh private server.
Run measure(const ServerCase &server, bool rows, double lag) {
  Run run;
  PrivateServer running(server.kind);
  if (!running.problem().empty()) {
    run.problem = running.problem().substr(0, 200);
    return run;
  }
  setenv("PULSE_SERVER", running.address().c_str(), 1);
  MonitorRecorder recorder(running.address());
  if (!recorder.ready()) {
    run.problem = "no recording";
    return run;
  }
  if (server.latencyMsec != nullptr) setenv("PULSE_LATENCY_MSEC", server.latencyMsec, 1);
  FSOUND_SetOutput(TRACKSOUND_OUTPUT_PULSE);
  const bool initialised = FSOUND_Init(kRate, 32, 0);
  unsetenv("PULSE_LATENCY_MSEC");
  if (!initialised) {
    run.problem = "no output";
    return run;
  }
  FMUSIC_MODULE *mod = nullptr;
  FSOUND_STREAM *stream = nullptr;
  int changes = 0;
  if (rows) {
    mod = FMUSIC_LoadSong(fixture("clicks.xm").c_str());
    FMUSIC_SetLooping(mod, 0);
    FMUSIC_PlaySong(mod);
    changes = kSongRows;
  } else {
    stream = FSOUND_Stream_Open(fixture("clicks.wav").c_str(), FSOUND_NORMAL, 0, 0);
    FSOUND_Stream_Play(-1, stream);
    changes = kStreamClicks;
  }
  const auto index = [&] {
    return mod != nullptr ? FMUSIC_GetOrder(mod) * 16 + FMUSIC_GetRow(mod) : FSOUND_Stream_GetTime(stream) / 100;
  };
  // Each change is placed between the look before it and the look that saw it; looks
  // too far apart (this thread preempted) place nothing.
  std::map<int, double> reportedAt;
  double previousLook = steadySeconds();
  int previous = index();
  const double deadline = previousLook + changes * 0.1 + 5;
  while (previous < changes - 1 && steadySeconds() < deadline) {
    std::this_thread::sleep_for(std::chrono::microseconds(200));
    const double look = steadySeconds();
    const int now = index();
    const double seen = steadySeconds();
    if (now == previous + 1 && seen - previousLook < 0.002) reportedAt[now] = (previousLook + seen) / 2;
    previous = now;
    previousLook = look;
  }
  std::this_thread::sleep_for(std::chrono::milliseconds(400));  // the last click reaches the recording
  {
    tracksound::Library &lib = tracksound::library();
    std::lock_guard<std::mutex> lock(lib.lifecycle);
    if (lib.output) run.underruns = lib.output->underruns();
  }
  FSOUND_Close();
  FSOUND_SetOutput(FSOUND_OUTPUT_NOSOUND);
  recorder.stop();
  unsetenv("PULSE_SERVER");
  const std::vector<std::int64_t> clicks = clickStarts(recorder.samples(), 441);
  if (clicks.size() < static_cast<std::size_t>(changes)) {
    run.problem = std::to_string(clicks.size()) + " clicks recorded of " + std::to_string(changes);
    return run;
  }
  for (const auto &[k, when] : reportedAt) {
    if (k >= changes) continue;
    const double heard = recorder.heardAt(static_cast<double>(clicks[static_cast<std::size_t>(k)]) - lag);
    run.offsetsMs.push_back(1000 * (when - heard));
  }
  return run;
}

void summarise(const char *what, const std::vector<double> &ms, long underruns, int failed) {
  double mean = 0, sd = 0, worst = 0;
  for (const double v : ms) mean += v / static_cast<double>(ms.size());
  for (const double v : ms) {
    sd += (v - mean) * (v - mean) / static_cast<double>(ms.size());
    worst = std::max(worst, std::fabs(v));
  }
  std::printf("%-28s %6zu changes  mean %+7.2f ms  sd %6.2f ms  worst %6.2f ms  underruns %ld  runs failed %d\n", what,
              ms.size(), mean, std::sqrt(sd), worst, underruns, failed);
}

}  // namespace

int main(int argc, char **argv) {
  int runs = 3;
  int busy = 0;
  std::string only = "all";
  for (int i = 1; i + 1 < argc; i += 2) {
    if (std::strcmp(argv[i], "--runs") == 0) runs = std::atoi(argv[i + 1]);
    if (std::strcmp(argv[i], "--busy") == 0) busy = std::atoi(argv[i + 1]);
    if (std::strcmp(argv[i], "--server") == 0) only = argv[i + 1];
  }
  // Busy processes beside the library: each spins on a core of its own choosing.
  std::vector<pid_t> spinners;
  for (int i = 0; i < busy; ++i) {
    const pid_t pid = fork();
    if (pid == 0) {
      volatile unsigned long n = 0;
      for (;;) n = n + 1;
    }
    if (pid > 0) spinners.push_back(pid);
  }
  const double lag = rowClickLag();
  std::printf("%d busy processes, %d runs each; reported less heard (negative: reported early)\n", busy, runs);
  for (const ServerCase &server : kServers) {
    if (only != "all" && only != server.name) continue;
    for (const bool rows : {true, false}) {
      std::vector<double> all;
      long underruns = 0;
      int failed = 0;
      for (int r = 0; r < runs; ++r) {
        const Run run = measure(server, rows, lag);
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
