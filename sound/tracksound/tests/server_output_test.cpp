// The sound server's output through private servers: the choice of the default
// output, and a server that dies or stalls mid-song. (How closely the positions
// follow what is heard is measured in bench/server_heard_bench.cpp.)
#include "child_process.h"
#include "sound_server.h"
#include "test_support.h"

#include <cmath>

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
        if (!running.problem().empty()) return 2;
        setenv("PULSE_SERVER", running.address().c_str(), 1);
        if (!FSOUND_SetOutput(TRACKSOUND_OUTPUT_PULSE) || !FSOUND_Init(kRate, 32, 0)) return 3;
        FMUSIC_MODULE *mod = FMUSIC_LoadSong(fixture("clicks.xm").c_str());
        if (mod == nullptr || !FMUSIC_PlaySong(mod)) return 4;
        sleepSeconds(0.5);
        running.signal(sig);
        sleepSeconds(3.5);  // past the deadline for a server that says nothing
        const double start = steadySeconds();
        const long long before = TRACKSOUND_GetHeardFrame();
        sleepSeconds(0.5);
        const long long after = TRACKSOUND_GetHeardFrame();
        const double elapsed = steadySeconds() - start;
        // Moving with the clock, give or take a mixing block and this thread's wake-up.
        if (std::fabs(static_cast<double>(after - before) - elapsed * kRate) > 0.05 * kRate) return 5;
        const double closing = steadySeconds();
        FSOUND_Close();
        if (steadySeconds() - closing > kCloseDeadline) return 6;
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
        if (!running.problem().empty()) return 2;
        setenv("PULSE_SERVER", running.address().c_str(), 1);
        if (!FSOUND_SetOutput(TRACKSOUND_OUTPUT_PULSE) || !FSOUND_Init(kRate, 32, 0)) return 3;
        FMUSIC_MODULE *mod = FMUSIC_LoadSong(fixture("callbacks.xm").c_str());
        if (mod == nullptr || !FMUSIC_SetInstCallback(mod, &exitFromCallback, 0) || !FMUSIC_PlaySong(mod)) return 4;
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
  MonitorRecorder recorder(running.address());
  ASSERT_TRUE(recorder.ready());
  for (const bool sdlNamed : {false, true}) {
    if (sdlNamed) setenv("SDL_AUDIODRIVER", "dummy", 1);
    ASSERT_TRUE(FSOUND_SetOutput(FSOUND_OUTPUT_SDL));
    ASSERT_TRUE(FSOUND_Init(kRate, 32, 0)) << FSOUND_GetError();
    FMUSIC_MODULE *mod = FMUSIC_LoadSong(fixture("clicks.xm").c_str());
    ASSERT_TRUE(FMUSIC_PlaySong(mod));
    sleepSeconds(1.5);  // the server's null sink may hold some 400 ms before the first click
    FSOUND_Close();
    unsetenv("SDL_AUDIODRIVER");
    if (!sdlNamed) sleepSeconds(0.2);
  }
  recorder.stop();
  const std::vector<std::int64_t> clicks = clickStarts(recorder.samples(), 441);
  // 1.5 s of rows of 60 ms: about 25 clicks each time the server is played through.
  EXPECT_GE(clicks.size(), 10u) << "the default output played through the server";
  EXPECT_LT(clicks.size(), 30u) << "the SDL driver named was not the server";

  setenv("PULSE_SERVER", "unix:/nonexistent/native", 1);
  ASSERT_TRUE(FSOUND_SetOutput(TRACKSOUND_OUTPUT_PULSE));
  EXPECT_FALSE(FSOUND_Init(kRate, 32, 0));
  EXPECT_EQ(FSOUND_GetError(), FSOUND_ERR_INIT);
  FSOUND_SetOutput(FSOUND_OUTPUT_NOSOUND);
  unsetenv("PULSE_SERVER");
}

}  // namespace
}  // namespace tracksound_test
