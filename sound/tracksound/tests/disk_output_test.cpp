// SPDX-License-Identifier: MIT
// The real mixed output, read back from SDL's disk audio driver: master volume,
// mono downmix, and seeks that land on the exact sample.
#include "test_support.h"

#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <vector>

namespace tracksound_test {
namespace {

// One SDL device buffer (1024 frames at 44.1 kHz) in ms: the disk driver then runs in real time.
constexpr const char *kBufferMs = "23";

class DiskOutput : public ::testing::Test {
 protected:
  void SetUp() override {
    const auto *info = ::testing::UnitTest::GetInstance()->current_test_info();
    std::string name = info->name();  // "Case/3" for a case of a table
    for (char &c : name) {
      if (c == '/') {
        c = '_';
      }
    }
    path = ::testing::TempDir() + "tracksound_" + std::to_string(getpid()) + "_" + name + ".raw";
    setenv("SDL_AUDIODRIVER", "disk", 1);
    setenv("SDL_DISKAUDIOFILE", path.c_str(), 1);
    setenv("SDL_DISKAUDIODELAY", kBufferMs, 1);
  }
  void TearDown() override {
    FSOUND_Close();
    std::remove(path.c_str());
  }
  void start() {
    ASSERT_TRUE(FSOUND_SetOutput(FSOUND_OUTPUT_SDL));
    ASSERT_TRUE(FSOUND_Init(kRate, 32, 0)) << FSOUND_GetError();
  }
  long fileSize() const {
    struct stat s {};
    return stat(path.c_str(), &s) == 0 ? static_cast<long>(s.st_size) : 0;
  }
  // Interleaved stereo 16-bit samples from byte `from` (rounded to a frame) to `to`.
  std::vector<std::int16_t> samples(long from = 0, long to = -1) const {
    std::ifstream in(path, std::ios::binary);
    std::vector<char> bytes((std::istreambuf_iterator<char>(in)), {});
    from -= from % 4;
    if (to < 0 || to > static_cast<long>(bytes.size())) {
      to = static_cast<long>(bytes.size());
    }
    to -= to % 4;
    std::vector<std::int16_t> out(static_cast<std::size_t>(std::max(0L, to - from) / 2));
    if (!out.empty()) {
      std::memcpy(out.data(), bytes.data() + from, out.size() * 2);
    }
    return out;
  }

  std::string path;
};

double rms(const std::vector<std::int16_t> &s) {
  double sum = 0;
  for (std::int16_t v : s) {
    sum += static_cast<double>(v) * v;
  }
  return s.empty() ? 0.0 : std::sqrt(sum / static_cast<double>(s.size()));
}

TEST_F(DiskOutput, MasterVolumeScalesTheSongLinearly) {
  start();
  FMUSIC_MODULE *mod = FMUSIC_LoadSong(fixture("steady.xm").c_str());
  ASSERT_NE(mod, nullptr);
  ASSERT_TRUE(FMUSIC_SetLooping(mod, 1));
  ASSERT_TRUE(FMUSIC_PlaySong(mod));
  sleepSeconds(0.3);  // past the note's attack
  double level[257] = {};
  for (int volume : {256, 128, 64, 0}) {
    ASSERT_TRUE(FMUSIC_SetMasterVolume(mod, volume));
    sleepSeconds(0.15);  // what was mixed before the change has reached the file
    const long from = fileSize();
    sleepSeconds(0.4);
    const std::vector<std::int16_t> heard = samples(from, fileSize());
    ASSERT_GT(heard.size(), 20000u) << "the driver writes in real time";
    level[volume] = rms(heard);
  }
  ASSERT_GT(level[256], 1000.0) << "the song is heard";
  EXPECT_NEAR(level[128] / level[256], 0.5, 0.02);
  EXPECT_NEAR(level[64] / level[256], 0.25, 0.02);
  EXPECT_EQ(level[0], 0.0);
}

struct Downmix {
  unsigned mode;
  double leftPeak;  // left_only.wav holds a 16000-peak tone on the left, silence on the right
  double rightPeak;
};

void PrintTo(const Downmix &d, std::ostream *os) { *os << ((d.mode & FSOUND_MONO) ? "mono" : "stereo"); }

class StreamChannels : public DiskOutput, public ::testing::WithParamInterface<Downmix> {};

TEST_P(StreamChannels, MonoBitFoldsBothSidesIntoOne) {
  start();
  FSOUND_STREAM *stream = FSOUND_Stream_Open(fixture("left_only.wav").c_str(), GetParam().mode, 0, 0);
  ASSERT_NE(stream, nullptr);
  ASSERT_GE(FSOUND_Stream_Play(-1, stream), 0);
  ASSERT_TRUE(waitFor([&] { return FSOUND_Stream_GetTime(stream) > 400; }, 5.0));
  FSOUND_Close();
  const std::vector<std::int16_t> heard = samples();
  double left = 0, right = 0;
  for (std::size_t i = 0; i + 1 < heard.size(); i += 2) {
    left = std::max(left, std::abs(static_cast<double>(heard[i])));
    right = std::max(right, std::abs(static_cast<double>(heard[i + 1])));
  }
  EXPECT_NEAR(left, GetParam().leftPeak, 2.0);
  EXPECT_NEAR(right, GetParam().rightPeak, 2.0);
}

INSTANTIATE_TEST_SUITE_P(Tracksound, StreamChannels,
                         ::testing::Values(Downmix{FSOUND_NORMAL | FSOUND_ACCURATETIME, 8000, 8000},
                                           Downmix{FSOUND_16BITS | FSOUND_SIGNED, 16000, 0}));

// ramp.* holds 1000 + (frame mod 30000) in every frame, so the first sample
// heard tells where the seek landed: the first frame at or after the time.
struct Seek {
  const char *file;
  int ms;
};

void PrintTo(const Seek &s, std::ostream *os) { *os << s.file << " at " << s.ms << " ms"; }

class SampleAccurateSeek : public DiskOutput, public ::testing::WithParamInterface<Seek> {};

TEST_P(SampleAccurateSeek, LandsOnTheRequestedFrame) {
  start();
  FSOUND_STREAM *stream = FSOUND_Stream_Open(fixture(GetParam().file).c_str(), FSOUND_NORMAL, 0, 0);
  ASSERT_NE(stream, nullptr);
  ASSERT_TRUE(FSOUND_Stream_SetTime(stream, GetParam().ms));
  ASSERT_GE(FSOUND_Stream_Play(-1, stream), 0);
  ASSERT_TRUE(waitFor([&] { return FSOUND_Stream_GetTime(stream) > GetParam().ms + 200; }, 5.0));
  FSOUND_Close();
  const std::vector<std::int16_t> heard = samples();
  std::size_t first = 0;
  while (first < heard.size() && heard[first] == 0) {
    ++first;
  }
  ASSERT_LT(first + 2 * 4000, heard.size()) << "the stream was heard";
  const long frame = (static_cast<long>(GetParam().ms) * kRate + 999) / 1000;
  for (long k = 0; k < 4000; ++k) {
    const auto expected = static_cast<std::int16_t>(1000 + (frame + k) % 30000);
    ASSERT_EQ(heard[first + 2 * static_cast<std::size_t>(k)], expected) << "frame " << k << " after the seek";
    ASSERT_EQ(heard[first + 2 * static_cast<std::size_t>(k) + 1], expected) << "right, frame " << k;
  }
}

INSTANTIATE_TEST_SUITE_P(Tracksound, SampleAccurateSeek,
                         ::testing::Values(Seek{"ramp.wav", 0}, Seek{"ramp.wav", 1234}, Seek{"ramp.wav", 2001},
                                           Seek{"ramp.flac", 0}, Seek{"ramp.flac", 1234}, Seek{"ramp.flac", 2001}));

// noise.* is seeded white noise, 3 s; the lossy files cannot be compared sample for
// sample, but the heard signal must line up best with the original at the frame asked for.
class LossySeek : public DiskOutput, public ::testing::WithParamInterface<std::string> {};

std::vector<std::int16_t> originalNoise() {
  std::ifstream in(fixture("noise.wav"), std::ios::binary);
  std::vector<char> bytes((std::istreambuf_iterator<char>(in)), {});
  constexpr std::size_t kWavHeader = 44;  // as Python's wave module writes it
  std::vector<std::int16_t> out(bytes.size() > kWavHeader ? (bytes.size() - kWavHeader) / 2 : 0);
  if (!out.empty()) {
    std::memcpy(out.data(), bytes.data() + kWavHeader, out.size() * 2);
  }
  return out;
}

TEST_P(LossySeek, LinesUpWithTheOriginalAtTheRequestedFrame) {
  constexpr int kMs = 1234;
  constexpr long kWindow = 4096;
  constexpr long kSearch = 2048;  // wide enough to show an encoder delay left in
  start();
  FSOUND_STREAM *stream = FSOUND_Stream_Open(fixture(GetParam()).c_str(), FSOUND_NORMAL | FSOUND_ACCURATETIME, 0, 0);
  ASSERT_NE(stream, nullptr);
  ASSERT_TRUE(FSOUND_Stream_SetTime(stream, kMs));
  ASSERT_GE(FSOUND_Stream_Play(-1, stream), 0);
  ASSERT_TRUE(waitFor([&] { return FSOUND_Stream_GetTime(stream) > kMs + 300; }, 5.0));
  FSOUND_Close();
  const std::vector<std::int16_t> heard = samples();
  const std::vector<std::int16_t> original = originalNoise();
  std::size_t first = 0;
  while (first < heard.size() && heard[first] == 0) {
    ++first;
  }
  ASSERT_LT(first + 2 * kWindow, heard.size()) << "the stream was heard";
  const long frame = (static_cast<long>(kMs) * kRate + 999) / 1000;
  ASSERT_LT(frame + kSearch + kWindow, static_cast<long>(original.size()));
  long bestLag = 0;
  double best = -1e300;
  for (long lag = -kSearch; lag <= kSearch; ++lag) {
    double sum = 0;
    for (long k = 0; k < kWindow; ++k) {
      sum += static_cast<double>(heard[first + 2 * static_cast<std::size_t>(k)]) *
             original[static_cast<std::size_t>(frame + lag + k)];
    }
    if (sum > best) {
      best = sum;
      bestLag = lag;
    }
  }
  EXPECT_EQ(bestLag, 0) << "frames off the requested one";
}

INSTANTIATE_TEST_SUITE_P(Tracksound, LossySeek, ::testing::Values("noise.wav", "noise.ogg", "noise.mp3"),
                         [](const auto &info) { return info.param.substr(info.param.find('.') + 1); });

TEST_F(DiskOutput, NoUsableDeviceFailsWithItsCode) {
  setenv("SDL_AUDIODRIVER", "no_such_driver", 1);
  ASSERT_TRUE(FSOUND_SetOutput(FSOUND_OUTPUT_SDL));
  EXPECT_FALSE(FSOUND_Init(kRate, 32, 0));
  EXPECT_EQ(FSOUND_GetError(), FSOUND_ERR_INIT);
  setenv("SDL_AUDIODRIVER", "disk", 1);
  EXPECT_TRUE(FSOUND_Init(kRate, 32, 0)) << "a failed init leaves the library ready to try again";
}

// What is heard lags what SDL was handed by what it and the device hold, plus the latency a user
// measured; between buffers it moves on with the clock, not in buffer steps.
class HeardThroughSdl : public DiskOutput {
 protected:
  // Seconds from start-up until the listener first hears something.
  double secondsUntilHeard(const char *latencyMs) {
    if (latencyMs == nullptr) {
      unsetenv("TRACKSOUND_LATENCY_MS");
    } else {
      setenv("TRACKSOUND_LATENCY_MS", latencyMs, 1);
    }
    const auto started = Clock::now();
    start();
    unsetenv("TRACKSOUND_LATENCY_MS");
    EXPECT_TRUE(waitFor([] { return TRACKSOUND_GetHeardFrame() > 0; }, 10.0));
    const double seconds = secondsSince(started);
    FSOUND_Close();
    return seconds;
  }
};

TEST_F(HeardThroughSdl, StartsLaterByTheMeasuredLatency) {
  const double plain = secondsUntilHeard(nullptr);
  // Two buffers held: nothing is heard before SDL asks for the second one, a buffer's time in.
  EXPECT_GE(plain, 1024.0 / kRate - 0.003);
  EXPECT_NEAR(secondsUntilHeard("600") - plain, 0.6, 0.15);
  EXPECT_NEAR(secondsUntilHeard("not a number") - plain, 0.0, 0.15) << "ignored";
}

TEST_F(HeardThroughSdl, MovesSmoothlyNeverBackwardsAndBehindWhatWasWritten) {
  start();
  ASSERT_TRUE(waitFor([] { return TRACKSOUND_GetHeardFrame() > 0; }, 10.0));
  std::vector<long long> seen;
  const auto started = Clock::now();
  while (secondsSince(started) < 0.5) {
    const long long heard = TRACKSOUND_GetHeardFrame();
    EXPECT_LE(heard, fileSize() / 4) << "never past what reached the device";
    if (!seen.empty()) {
      EXPECT_GE(heard, seen.back());
    }
    seen.push_back(heard);
    sleepSeconds(0.001);
  }
  seen.erase(std::unique(seen.begin(), seen.end()), seen.end());
  // 0.5 s is about 22 device buffers; a position in buffer steps would take about that many values.
  EXPECT_GT(seen.size(), 100u);
}

// Far more mixed ahead than a second: a measured latency up to the largest allowed, with
// the disk driver writing many times faster than real time. fast.xm's rows are 20 ms each,
// ramp.wav lasts 3 s; neither may be reported ahead of the frame heard.
struct Ahead {
  int rate;
  const char *latencyMs;
};

void PrintTo(const Ahead &a, std::ostream *os) { *os << a.rate << " Hz, " << a.latencyMs << " ms"; }

class FarAhead : public HeardThroughSdl, public ::testing::WithParamInterface<Ahead> {};

TEST_P(FarAhead, NothingIsReportedEarly) {
  const int rate = GetParam().rate;
  setenv("SDL_DISKAUDIODELAY", "1", 1);
  setenv("TRACKSOUND_LATENCY_MS", GetParam().latencyMs, 1);
  ASSERT_TRUE(FSOUND_SetOutput(FSOUND_OUTPUT_SDL));
  const bool started = FSOUND_Init(rate, 32, 0);
  unsetenv("TRACKSOUND_LATENCY_MS");
  ASSERT_TRUE(started) << FSOUND_GetError();
  FMUSIC_MODULE *mod = FMUSIC_LoadSong(fixture("fast.xm").c_str());
  FSOUND_STREAM *stream = FSOUND_Stream_Open(fixture("ramp.wav").c_str(), FSOUND_NORMAL, 0, 0);
  ASSERT_NE(mod, nullptr);
  ASSERT_NE(stream, nullptr);
  ASSERT_TRUE(FMUSIC_PlaySong(mod));
  ASSERT_GE(FSOUND_Stream_Play(-1, stream), 0);
  const long long rowFrames = rate / 50;
  const auto started_at = Clock::now();
  long long heard = 0;
  while (heard < 4LL * rate) {
    ASSERT_LT(secondsSince(started_at), 60.0) << "the listener got stuck at " << heard;
    const int order = FMUSIC_GetOrder(mod);
    const int row = FMUSIC_GetRow(mod);
    const int ms = FSOUND_Stream_GetTime(stream);
    heard = TRACKSOUND_GetHeardFrame();
    // Read before the frame heard, they may lag it, never lead it (a row by more than a frame).
    ASSERT_LE(order * 64LL + row, (heard + 1) / rowFrames) << "row " << order << ":" << row << " at frame " << heard;
    ASSERT_LE(ms, heard * 1000 / rate) << "stream time at frame " << heard;
    sleepSeconds(0.001);
  }
}

INSTANTIATE_TEST_SUITE_P(Tracksound, FarAhead,
                         ::testing::Values(Ahead{kRate, "5000"}, Ahead{kRate, "10000"}, Ahead{192000, "400"}),
                         [](const auto &info) {
                           return std::to_string(info.param.rate) + "Hz" + info.param.latencyMs + "ms";
                         });

}  // namespace
}  // namespace tracksound_test
