// SPDX-License-Identifier: MIT
// The sound server's output through private servers: the choice of the default
// output, a server that dies or stalls mid-song, and the positions reported against
// what the server's listener hears (bench/server_heard_bench.cpp has the figures).
#include "child_process.h"
#include "heard_measure.h"
#include "sound_server.h"
#include "test_support.h"

#include <cmath>
#include <cstdio>
#include <ostream>
#include <string>

namespace tracksound_test {
namespace {

constexpr double kCloseDeadline = 2.0;

// A server killed or stopped mid-song: the music goes on to nobody, positions keep
// moving with the clock, and FSOUND_Close returns at once. In a child, against a hang.
class LostServer : public ::testing::TestWithParam<int> {};

TEST_P(LostServer, LeavesTheClockRunningAndNeverHangs) {
  const int sig = GetParam();
  const std::string failure = runInChild(
      [sig] {
        PrivateServer running(ServerKind::PulseAudio);
        if (!running.problem().empty()) {
          return 2;
        }
        setenv("PULSE_SERVER", running.address().c_str(), 1);
        if (!FSOUND_SetOutput(TRACKSOUND_OUTPUT_PULSE) || !FSOUND_Init(kRate, 32, 0)) {
          return 3;
        }
        FMUSIC_MODULE *mod = FMUSIC_LoadSong(fixture("clicks.xm").c_str());
        if (mod == nullptr || !FMUSIC_PlaySong(mod)) {
          return 4;
        }
        sleepSeconds(0.5);
        running.signal(sig);
        sleepSeconds(3.5);  // past the deadline for a server that says nothing
        const double start = steadySeconds();
        const long long before = TRACKSOUND_GetHeardFrame();
        sleepSeconds(0.5);
        const long long after = TRACKSOUND_GetHeardFrame();
        const double elapsed = steadySeconds() - start;
        // Moving with the clock, give or take a mixing block and this thread's wake-up.
        if (std::fabs(static_cast<double>(after - before) - elapsed * kRate) > 0.05 * kRate) {
          return 5;
        }
        const double closing = steadySeconds();
        FSOUND_Close();
        if (steadySeconds() - closing > kCloseDeadline) {
          return 6;
        }
        running.signal(SIGCONT);
        return 0;
      },
      30);
  EXPECT_EQ(failure, "") << "2: no server, 3: no output, 4: no song, 5: the heard clock stopped, 6: close waited";
}

INSTANTIATE_TEST_SUITE_P(Signals, LostServer, ::testing::Values(SIGKILL, SIGSTOP),
                         [](const auto &info) { return std::string(info.param == SIGKILL ? "Killed" : "Stopped"); });

// exit() from a callback runs the library's end at exit on the server's own thread,
// which cannot stop itself: the process must end all the same.
void exitFromCallback(FMUSIC_MODULE *, unsigned char) { std::exit(0); }

TEST(ServerShutdown, ExitFromACallbackEndsTheProcess) {
  const std::string failure = runInChild(
      [] {
        PrivateServer running(ServerKind::PulseAudio);
        if (!running.problem().empty()) {
          return 2;
        }
        setenv("PULSE_SERVER", running.address().c_str(), 1);
        if (!FSOUND_SetOutput(TRACKSOUND_OUTPUT_PULSE) || !FSOUND_Init(kRate, 32, 0)) {
          return 3;
        }
        FMUSIC_MODULE *mod = FMUSIC_LoadSong(fixture("callbacks.xm").c_str());
        if (mod == nullptr || !FMUSIC_SetInstCallback(mod, &exitFromCallback, 0) || !FMUSIC_PlaySong(mod)) {
          return 4;
        }
        sleepSeconds(5);
        return 5;
      },
      20);
  EXPECT_EQ(failure, "") << "2: no server, 3: no output, 4: no song, 5: no callback";
}

// The default output takes the server when one answers, and SDL's device when
// SDL_AUDIODRIVER names one; the server output alone fails where none answers.
TEST(DefaultOutput, IsTheServerUnlessAnSdlDriverIsNamed) {
  PrivateServer running(ServerKind::PulseAudio);
  ASSERT_EQ(running.problem(), "");
  setenv("PULSE_SERVER", running.address().c_str(), 1);
  MonitorRecorder recorder(running.address(), RecordTiming::StreamClock);
  ASSERT_TRUE(recorder.ready());
  // Each turn plays until 10 clicks (rows of 60 ms) reach the sink, or for kListen seconds:
  // a fresh null sink, or a slow build, may hold the first ones for a while.
  constexpr double kListen = 10.0;
  constexpr std::size_t kEnough = 10;
  std::size_t heardBefore = 0;
  for (const bool sdlNamed : {false, true}) {
    if (sdlNamed) {
      setenv("SDL_AUDIODRIVER", "dummy", 1);
    }
    ASSERT_TRUE(FSOUND_SetOutput(FSOUND_OUTPUT_SDL));
    ASSERT_TRUE(FSOUND_Init(kRate, 32, 0)) << FSOUND_GetError();
    FMUSIC_MODULE *mod = FMUSIC_LoadSong(fixture("clicks.xm").c_str());
    ASSERT_TRUE(FMUSIC_PlaySong(mod));
    const double deadline = steadySeconds() + (sdlNamed ? 1.5 : kListen);
    while (steadySeconds() < deadline && clickStarts(recorder.samplesSoFar(), 441).size() < heardBefore + kEnough) {
      sleepSeconds(0.1);
    }
    FSOUND_Close();
    unsetenv("SDL_AUDIODRIVER");
    if (!sdlNamed) {
      sleepSeconds(0.3);  // what the server still held
      heardBefore = clickStarts(recorder.samplesSoFar(), 441).size();
      EXPECT_GE(heardBefore, kEnough) << "the default output played through the server";
    }
  }
  recorder.stop();
  EXPECT_EQ(clickStarts(recorder.samples(), 441).size(), heardBefore) << "the SDL driver named was not the server";

  setenv("PULSE_SERVER", "unix:/nonexistent/native", 1);
  ASSERT_TRUE(FSOUND_SetOutput(TRACKSOUND_OUTPUT_PULSE));
  EXPECT_FALSE(FSOUND_Init(kRate, 32, 0));
  EXPECT_EQ(FSOUND_GetError(), FSOUND_ERR_INIT);
  FSOUND_SetOutput(FSOUND_OUTPUT_NOSOUND);
  unsetenv("PULSE_SERVER");
}

// Each row (or 100 ms of stream) is reported changing within a few milliseconds of the
// moment its click is heard in the null sink's monitor. The median and the middle eight
// tenths' mean must fall within the case's window (a wrong estimate of the buffering
// shows there, however noisy the machine); their spread within the case's bound. Only
// changes placed before the first underrun the server reported count, and a run with
// an underrun, too few changes placed or figures outside the window is measured
// again, twice at most; a run that passes ends it, else the run with the most changes
// counted is judged. The machine starving the server or this thread now and then says
// nothing of the library; an error of the library's misses in every run.
constexpr int kMinRowChanges = 30;     // of clicks.xm's 64 rows
constexpr int kMinStreamChanges = 25;  // of clicks.wav's 39 steps of 100 ms
constexpr int kAttempts = 3;
constexpr std::size_t kMinChangesAfterStall = 15;  // of the rows left once the stall has settled

struct HeardParam {
  const char *name;
  HeardCase what;
  double earliestMs, latestMs;  // window for reported less heard
  double spreadMs;              // bound on the middle eight tenths' standard deviation
};

void PrintTo(const HeardParam &param, std::ostream *out) { *out << param.name; }

bool within(const HeardFigures &f, const HeardParam &param) {
  const auto inWindow = [&](double bias) { return bias >= param.earliestMs && bias <= param.latestMs; };
  return inWindow(f.median) && inWindow(f.trimmedMean) && f.trimmedSd <= param.spreadMs;
}

void expectWithin(const HeardFigures &f, const HeardParam &param) {
  for (const double bias : {f.median, f.trimmedMean}) {
    EXPECT_GE(bias, param.earliestMs) << "reported less heard (ms): median, then mean of the middle eight tenths";
    EXPECT_LE(bias, param.latestMs) << "reported less heard (ms): median, then mean of the middle eight tenths";
  }
  EXPECT_LE(f.trimmedSd, param.spreadMs) << "spread of reported less heard (ms), middle eight tenths";
}

class HeardThroughServer : public ::testing::TestWithParam<HeardParam> {};

TEST_P(HeardThroughServer, ReportedWithinMillisecondsOfHeard) {
#if defined(__SANITIZE_THREAD__) || defined(__SANITIZE_ADDRESS__)
  GTEST_SKIP() << "a sanitizer slows the mixing thread several-fold: milliseconds are measured in the plain build";
#endif
  const HeardParam &param = GetParam();
  static const double lag = rowClickLag();
  const std::size_t enough = param.what.rows ? kMinRowChanges : kMinStreamChanges;
  HeardFigures best;
  for (int attempt = 1; attempt <= kAttempts; ++attempt) {
    const HeardRun run = measureHeard(param.what, lag);
    if (param.what.kind == ServerKind::PipeWire && run.problem.rfind("the server did not start", 0) == 0) {
      GTEST_SKIP() << "PipeWire cannot run here: " << run.problem;
    }
    ASSERT_EQ(run.problem, "");
    const HeardFigures all = heardFigures(run.offsetsMs);
    const HeardFigures f = heardFigures(run.beforeUnderrunMs);
    std::printf(
        "%s, run %d: %zu changes (%zu before an underrun), median %+.2f ms, mean %+.2f ms (trimmed %+.2f), "
        "sd %.2f ms (trimmed %.2f), worst %.2f ms; all changes: median %+.2f ms, worst %.2f ms; underruns "
        "%ld, close %.3f s\n",
        param.name, attempt, all.count, f.count, f.median, f.mean, f.trimmedMean, f.sd, f.trimmedSd, f.worst,
        all.median, all.worst, run.underruns, run.closeSeconds);
    EXPECT_LT(run.closeSeconds, kCloseDeadline);
    const bool passes = run.underruns <= 0 && f.count >= enough && within(f, param);
    if (passes || f.count > best.count) {
      best = f;
    }
    if (passes) {
      break;
    }
  }
  const HeardFigures &f = best;
  ASSERT_GE(f.count, enough) << "changes placed before an underrun";
  expectWithin(f, param);
}

// PulseAudio's default set-up, a stream asking for 100 ms and the stream time: within
// 3 ms. PipeWire's pulse server counts in steps of its graph's 128-frame cycle (2.9 ms
// here) and its reports move by one now and then: its rows came out 2.7 to 2.9 ms early
// (median) in every run measured, the middle eight tenths' mean 2.7 to 3.4 ms, so its
// window runs from 4.5 ms early to 3 ms late. SDL's pulse driver tells nothing of
// what the server holds: the SDL output counts the four buffers SDL asks for, which
// came out 7.5 to 10 ms late, so its window is -3 to +14 ms.
INSTANTIATE_TEST_SUITE_P(
    Servers, HeardThroughServer,
    ::testing::Values(HeardParam{"PulseRows", {ServerKind::PulseAudio, nullptr, true, false}, -3, 3, 2},
                      HeardParam{"Pulse100Rows", {ServerKind::PulseAudio, "100", true, false}, -3, 3, 2},
                      HeardParam{"PulseStreamTime", {ServerKind::PulseAudio, nullptr, false, false}, -3, 3, 2},
                      HeardParam{"PipeWireRows", {ServerKind::PipeWire, nullptr, true, false}, -4.5, 3, 2.5},
                      HeardParam{"SdlPulseRows", {ServerKind::PulseAudio, nullptr, true, true}, -3, 14, 4}),
    [](const auto &info) { return std::string(info.param.name); });

// After an underrun the server plays on from where it stopped: the positions reported
// must follow it there. The mixing thread is held once, past what the server holds, and
// the rows from half a second after it are judged as the rows of a run without one. A
// run is measured again, twice at most, when it misses: PipeWire's pulse server, after
// several underruns in a row, now and then (2 runs in 17) played the stream 57 ms
// further on than its own counts said, which nothing the library can read shows.
class HeardAfterUnderrun : public ::testing::TestWithParam<HeardParam> {};

TEST_P(HeardAfterUnderrun, ReportedWithinMillisecondsOfHeardAgain) {
#if defined(__SANITIZE_THREAD__) || defined(__SANITIZE_ADDRESS__)
  GTEST_SKIP() << "a sanitizer slows the mixing thread several-fold: milliseconds are measured in the plain build";
#endif
  const HeardParam &param = GetParam();
  static const double lag = rowClickLag();
  HeardFigures f;
  for (int attempt = 1; attempt <= kAttempts; ++attempt) {
    const HeardRun run = measureHeard(param.what, lag);
    if (param.what.kind == ServerKind::PipeWire && run.problem.rfind("the server did not start", 0) == 0) {
      GTEST_SKIP() << "PipeWire cannot run here: " << run.problem;
    }
    ASSERT_EQ(run.problem, "");
    f = heardFigures(run.afterStallMs);
    std::printf(
        "%s, run %d: %zu changes after the stall, median %+.2f ms, mean %+.2f ms (trimmed %+.2f), sd %.2f ms "
        "(trimmed %.2f), worst %.2f ms; underruns %ld, close %.3f s\n",
        param.name, attempt, f.count, f.median, f.mean, f.trimmedMean, f.sd, f.trimmedSd, f.worst, run.underruns,
        run.closeSeconds);
    EXPECT_GT(run.underruns, 0) << "the stall starved the server";
    EXPECT_LT(run.closeSeconds, kCloseDeadline);
    if (f.count >= kMinChangesAfterStall && within(f, param)) {
      break;
    }
  }
  ASSERT_GE(f.count, kMinChangesAfterStall) << "changes placed after the stall";
  expectWithin(f, param);
}

// Stalls just past what the server holds and well past it, at both latencies, each
// server with its window of a run without a stall (see above).
INSTANTIATE_TEST_SUITE_P(
    Servers, HeardAfterUnderrun,
    ::testing::Values(HeardParam{"PulseLongStall", {ServerKind::PulseAudio, nullptr, true, false, 400}, -3, 3, 2},
                      HeardParam{"PulseShortStall", {ServerKind::PulseAudio, nullptr, true, false, 160}, -3, 3, 2},
                      HeardParam{"Pulse100ShortStall", {ServerKind::PulseAudio, "100", true, false, 110}, -3, 3, 2},
                      HeardParam{"PipeWireLongStall", {ServerKind::PipeWire, nullptr, true, false, 400}, -4.5, 3, 2.5}),
    [](const auto &info) { return std::string(info.param.name); });

}  // namespace
}  // namespace tracksound_test
