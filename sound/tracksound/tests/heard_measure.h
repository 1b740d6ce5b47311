// SPDX-License-Identifier: MIT
// The position reported against the position heard, through a private server: the
// null sink's monitor is recorded with the server's own timing; each row of clicks.xm
// (and each 100 ms of clicks.wav) starts with a click, so the moment it was heard is
// found in the recording and set against the moment the library reported it. Shared by
// the server tests and bench/server_heard_bench.cpp. Reaches into the engine for the
// underruns the server reported to the library's stream.
#pragma once

#include "library.h"
#include "sound_server.h"
#include "tracksound.h"

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cmath>
#include <cstdint>
#include <cstdlib>
#include <map>
#include <string>
#include <thread>
#include <vector>

namespace tracksound_test {

// clicks.xm: 60 ms a row, 4 orders of 16 rows. clicks.wav: a click every 100 ms.
constexpr std::int64_t kClickRowFrames = 2646;
constexpr int kClickSongRows = 64;
constexpr int kStreamClicks = 39;
constexpr int kClickQuietFrames = 441;
// Changes reported this long before the server told of an underrun count as under it.
constexpr double kUnderrunMarginSeconds = 0.2;

// After a stall, the server needs this long to be playing steadily again.
constexpr double kSettleSeconds = 0.5;

// Callbacks carry no user data: the one stall a run asks for, and when it ended.
inline std::atomic<int> stallMs{0};
inline std::atomic<double> stallEnded{0};

inline void stallOnce(FMUSIC_MODULE *, unsigned char) {
  if (TRACKSOUND_GetCallbackFrame() < kClickRowFrames * 16) {
    return;
  }
  const int ms = stallMs.exchange(0);
  if (ms == 0) {
    return;
  }
  std::this_thread::sleep_for(std::chrono::milliseconds(ms));
  stallEnded = steadySeconds();
}

inline std::string clickFixture(const char *name) { return std::string(TRACKSOUND_FIXTURE_DIR) + "/" + name; }

// How many frames after a row's start the library's mix reaches a click's threshold
// (the note's volume ramp), read from the manual output.
inline double rowClickLag() {
  FSOUND_SetOutput(TRACKSOUND_OUTPUT_MANUAL);
  if (!FSOUND_Init(PrivateServer::kRate, 32, 0)) {
    return 0;
  }
  FMUSIC_MODULE *mod = FMUSIC_LoadSong(clickFixture("clicks.xm").c_str());
  FMUSIC_PlaySong(mod);
  std::vector<short> stereo(2 * 16 * kClickRowFrames);
  TRACKSOUND_Render(stereo.data(), static_cast<int>(stereo.size() / 2));
  FSOUND_Close();
  FSOUND_SetOutput(FSOUND_OUTPUT_NOSOUND);
  std::vector<float> left;
  for (std::size_t i = 0; i < stereo.size(); i += 2) {
    left.push_back(stereo[i] / 32768.0f);
  }
  const std::vector<std::int64_t> starts = clickStarts(left, kClickQuietFrames);
  double lag = 0;
  for (std::size_t i = 0; i < starts.size(); ++i) {
    lag += static_cast<double>(starts[i]) - static_cast<double>(kClickRowFrames) * static_cast<double>(i);
  }
  return starts.empty() ? 0 : lag / static_cast<double>(starts.size());
}

struct HeardCase {
  ServerKind kind = ServerKind::PulseAudio;
  const char *latencyMsec = nullptr;  // PULSE_LATENCY_MSEC for the library's stream, or null
  bool rows = true;                   // clicks.xm's rows, else clicks.wav's stream time
  bool sdl = false;                   // SDL's pulse driver instead of the library's server output
  // Rows only: the mixing thread held this long (an instrument callback that does not
  // return) once the song is mixed to a quarter, longer than the server holds: an underrun.
  int stallMs = 0;
};

struct HeardRun {
  // Reported less heard, one per change placed (negative: early); in `beforeUnderrunMs`
  // only those placed before the first underrun the server reported.
  std::vector<double> offsetsMs, beforeUnderrunMs;
  // With a stall: those placed from kSettleSeconds after the stall ended.
  std::vector<double> afterStallMs;
  long underruns = -1;      // as the server reported them to the library; -1 where unknown
  double closeSeconds = 0;  // how long FSOUND_Close took
  std::string problem;      // empty when the run measured
};

// One song (or stream) through a fresh private server. `lag`: rowClickLag().
inline HeardRun measureHeard(const HeardCase &c, double lag) {
  HeardRun run;
  PrivateServer running(c.kind);
  if (!running.problem().empty()) {
    run.problem = "the server did not start: " + running.problem().substr(0, 300);
    return run;
  }
  setenv("PULSE_SERVER", running.address().c_str(), 1);
  MonitorRecorder recorder(running.address(),
                           c.kind == ServerKind::PipeWire ? RecordTiming::Arrival : RecordTiming::StreamClock);
  if (!recorder.ready()) {
    unsetenv("PULSE_SERVER");
    run.problem = "no recording";
    return run;
  }
  if (c.latencyMsec != nullptr) {
    setenv("PULSE_LATENCY_MSEC", c.latencyMsec, 1);
  }
  if (c.sdl) {
    setenv("SDL_AUDIODRIVER", "pulse", 1);
  }
  FSOUND_SetOutput(c.sdl ? FSOUND_OUTPUT_SDL : TRACKSOUND_OUTPUT_PULSE);
  const bool initialised = FSOUND_Init(PrivateServer::kRate, 32, 0);
  unsetenv("PULSE_LATENCY_MSEC");
  if (!initialised) {
    unsetenv("SDL_AUDIODRIVER");
    unsetenv("PULSE_SERVER");
    run.problem = "no output";
    return run;
  }
  FMUSIC_MODULE *mod = nullptr;
  FSOUND_STREAM *stream = nullptr;
  int changes = 0;
  if (c.rows) {
    mod = FMUSIC_LoadSong(clickFixture("clicks.xm").c_str());
    FMUSIC_SetLooping(mod, 0);
    stallMs = c.stallMs;
    stallEnded = 0;
    if (c.stallMs > 0) {
      FMUSIC_SetInstCallback(mod, &stallOnce, 0);
    }
    FMUSIC_PlaySong(mod);
    changes = kClickSongRows;
  } else {
    stream = FSOUND_Stream_Open(clickFixture("clicks.wav").c_str(), FSOUND_NORMAL, 0, 0);
    FSOUND_Stream_Play(-1, stream);
    changes = kStreamClicks;
  }
  const auto underruns = [] {
    tracksound::Library &lib = tracksound::library();
    tracksound::MutexLock lock(lib.lifecycle);
    return lib.output ? lib.output->underruns() : -1L;
  };
  const auto index = [&] {
    return mod != nullptr ? FMUSIC_GetOrder(mod) * 16 + FMUSIC_GetRow(mod) : FSOUND_Stream_GetTime(stream) / 100;
  };
  // Each change is placed between the look before it and the look that saw it; looks
  // too far apart (this thread preempted) place nothing.
  std::map<int, double> reportedAt;
  double firstUnderrun = 1e300;
  double previousLook = steadySeconds();
  int previous = index();
  const double deadline = previousLook + changes * 0.1 + 5;
  while (previous < changes - 1 && steadySeconds() < deadline) {
    std::this_thread::sleep_for(std::chrono::microseconds(200));
    const double look = steadySeconds();
    const int now = index();
    const double seen = steadySeconds();
    if (now == previous + 1 && seen - previousLook < 0.002) {
      reportedAt[now] = (previousLook + seen) / 2;
    }
    if (firstUnderrun > seen && underruns() > 0) {
      firstUnderrun = seen;
    }
    previous = now;
    previousLook = look;
  }
  // The last click reaches the recording: wait until the recording holds all of them.
  const double recorded = steadySeconds() + 2;
  while (steadySeconds() < recorded &&
         clickStarts(recorder.samplesSoFar(), kClickQuietFrames).size() < static_cast<std::size_t>(changes)) {
    std::this_thread::sleep_for(std::chrono::milliseconds(50));
  }
  run.underruns = underruns();
  const double closing = steadySeconds();
  FSOUND_Close();
  run.closeSeconds = steadySeconds() - closing;
  FSOUND_SetOutput(FSOUND_OUTPUT_NOSOUND);
  unsetenv("SDL_AUDIODRIVER");
  recorder.stop();
  unsetenv("PULSE_SERVER");
  const std::vector<std::int64_t> clicks = clickStarts(recorder.samples(), kClickQuietFrames);
  if (clicks.size() < static_cast<std::size_t>(changes)) {
    run.problem = std::to_string(clicks.size()) + " clicks recorded of " + std::to_string(changes);
    return run;
  }
  for (const auto &[k, when] : reportedAt) {
    if (k >= changes) {
      continue;
    }
    const double heard = recorder.heardAt(static_cast<double>(clicks[static_cast<std::size_t>(k)]) - lag);
    run.offsetsMs.push_back(1000 * (when - heard));
    // The server tells of an underrun once it has played out what it held.
    if (when < firstUnderrun - kUnderrunMarginSeconds) {
      run.beforeUnderrunMs.push_back(1000 * (when - heard));
    }
    if (stallEnded > 0 && when > stallEnded + kSettleSeconds) {
      run.afterStallMs.push_back(1000 * (when - heard));
    }
  }
  return run;
}

// Plain and robust figures of a run's offsets (ms).
struct HeardFigures {
  std::size_t count = 0;
  double mean = 0, sd = 0, worst = 0;
  double median = 0;
  // With the lowest and the highest tenth left out: a change placed just after the
  // machine held this process or the server back tells of the machine, not the library.
  double trimmedMean = 0, trimmedSd = 0;
};

inline HeardFigures heardFigures(std::vector<double> ms) {
  HeardFigures f;
  f.count = ms.size();
  if (ms.empty()) {
    return f;
  }
  const auto n = static_cast<double>(ms.size());
  for (const double v : ms) {
    f.mean += v / n;
  }
  for (const double v : ms) {
    f.sd += (v - f.mean) * (v - f.mean) / n;
    f.worst = std::max(f.worst, std::fabs(v));
  }
  f.sd = std::sqrt(f.sd);
  std::sort(ms.begin(), ms.end());
  f.median = ms.size() % 2 == 1 ? ms[ms.size() / 2] : (ms[ms.size() / 2 - 1] + ms[ms.size() / 2]) / 2;
  const std::size_t cut = ms.size() / 10;
  const std::vector<double> kept(ms.begin() + static_cast<long>(cut), ms.end() - static_cast<long>(cut));
  const auto k = static_cast<double>(kept.size());
  for (const double v : kept) {
    f.trimmedMean += v / k;
  }
  for (const double v : kept) {
    f.trimmedSd += (v - f.trimmedMean) * (v - f.trimmedMean) / k;
  }
  f.trimmedSd = std::sqrt(f.trimmedSd);
  return f;
}

}  // namespace tracksound_test
