// SPDX-License-Identifier: MIT
// Rendering on demand from more than one place at once: other threads, and an
// instrument callback inside a render. ramp.wav's samples tell their own frame,
// so every frame rendered shows where it came from.
#include "test_support.h"

#include <algorithm>
#include <atomic>
#include <cstdint>
#include <random>
#include <thread>
#include <vector>

namespace tracksound_test {
namespace {

// Drives the library's manual output by hand and identifies each rendered frame by its sample
// value. The fixture starts the ramp stream before each test, so the first frame a test renders is
// the stream's first. One test lets two threads share a fixed number of frames, then merges their
// pieces and counts values after both have finished. The other renders once while an instrument
// callback attempts a render of its own, and compares the outer buffer frame by frame.
constexpr int kRampFrames = 3 * kRate;
constexpr int kRampPeriod = 30000;

// Values run from 1000 to 30999, which fits 16 bits; frame 30000 reads 1000 again, so a value
// gives the frame only modulo the period.
std::int16_t rampAt(std::int64_t frame) { return static_cast<std::int16_t>(1000 + frame % kRampPeriod); }

class ManualRender : public ::testing::Test {
 protected:
  void SetUp() override {
    ASSERT_TRUE(FSOUND_SetOutput(TRACKSOUND_OUTPUT_MANUAL));
    ASSERT_TRUE(FSOUND_Init(kRate, 32, 0)) << FSOUND_GetError();
    FSOUND_STREAM *stream = FSOUND_Stream_Open(fixture("ramp.wav").c_str(), FSOUND_NORMAL, 0, 0);
    ASSERT_NE(stream, nullptr) << FSOUND_GetError();
    ASSERT_GE(FSOUND_Stream_Play(-1, stream), 0);
  }
  void TearDown() override {
    FSOUND_Close();
    FSOUND_SetOutput(FSOUND_OUTPUT_NOSOUND);
  }
};

// One call's frames: the ramp on both sides, one frame after another.
::testing::AssertionResult followsOn(const std::vector<short> &piece) {
  for (std::size_t i = 0; i < piece.size(); i += 2) {
    if (piece[i] != piece[i + 1]) {
      return ::testing::AssertionFailure() << "frame " << i / 2 << ": sides differ";
    }
    // The wrap counts as following on: after 30999 comes (30999 - 1000 + 1) % 30000 + 1000 = 1000.
    if (i > 0 && piece[i] != (piece[i - 2] - 1000 + 1) % kRampPeriod + 1000) {
      return ::testing::AssertionFailure()
             << "frame " << i / 2 << " does not follow on: " << piece[i - 2] << ", " << piece[i];
    }
  }
  return ::testing::AssertionSuccess();
}

TEST_F(ManualRender, TwoThreadsGetEveryFrameExactlyOnce) {
  std::atomic<int> left{kRampFrames};
  std::vector<std::vector<short>> pieces[2];
  const auto renderer = [&](int id) {
    std::mt19937 random(static_cast<unsigned>(id + 1));
    std::uniform_int_distribution<int> size(1, 3000);
    for (;;) {
      const int want = size(random);
      // Claims frames before rendering them. With 500 left and 2000 wanted, this thread renders
      // 500 and left drops to -1500, so the next claim by either thread ends its loop.
      const int before = left.fetch_sub(want);
      if (before <= 0) {
        break;
      }
      std::vector<short> piece(2 * static_cast<std::size_t>(std::min(want, before)));
      const int frames = static_cast<int>(piece.size() / 2);
      if (TRACKSOUND_Render(piece.data(), frames) != frames) {
        // An empty piece marks a failed render, reported after the join; a claimed piece always
        // has at least one frame.
        piece.clear();
      }
      pieces[id].push_back(std::move(piece));
    }
  };
  std::thread other(renderer, 1);
  renderer(0);
  other.join();

  std::vector<int> seen(kRampPeriod, 0);
  for (const auto &thread : pieces) {
    for (const auto &piece : thread) {
      ASSERT_FALSE(piece.empty()) << "a render failed";
      ASSERT_TRUE(followsOn(piece));
      for (std::size_t i = 0; i < piece.size(); i += 2) {
        ++seen[static_cast<std::size_t>(piece[i] - 1000)];
      }
    }
  }
  // Counted rather than assumed equal, since values early in the ramp occur once more when the
  // total is not a multiple of the period.
  std::vector<int> expected(kRampPeriod, 0);
  for (std::int64_t f = 0; f < kRampFrames; ++f) {
    ++expected[static_cast<std::size_t>(rampAt(f) - 1000)];
  }
  EXPECT_EQ(seen, expected) << "each frame of the stream once, none lost, none twice";
}

struct Nested {
  int result = 0;
  int error = 0;
  int calls = 0;
};
// The callback's parameters carry no user pointer, so the test passes its record through this
// global, set before the song can play.
Nested *nested = nullptr;

void renderFromCallback(FMUSIC_MODULE * /*mod*/, unsigned char /*instrument*/) {
  std::vector<short> inner(2 * 2000);
  nested->result = TRACKSOUND_Render(inner.data(), 2000);
  nested->error = FSOUND_GetError();
  ++nested->calls;
}

// The song is silent (master volume 0), so what is rendered is the ramp alone.
TEST_F(ManualRender, FromACallbackFailsBusyAndLeavesTheOuterFramesWhole) {
  Nested seen;
  nested = &seen;
  FMUSIC_MODULE *mod = FMUSIC_LoadSong(fixture("callbacks.xm").c_str());
  ASSERT_NE(mod, nullptr);
  for (int instrument = 0; instrument < 4; ++instrument) {
    ASSERT_TRUE(FMUSIC_SetInstCallback(mod, renderFromCallback, instrument));
  }
  ASSERT_TRUE(FMUSIC_SetMasterVolume(mod, 0));
  ASSERT_TRUE(FMUSIC_PlaySong(mod));
  std::vector<short> out(2 * static_cast<std::size_t>(kRate));
  ASSERT_EQ(TRACKSOUND_Render(out.data(), kRate), kRate);
  nested = nullptr;
  ASSERT_GT(seen.calls, 0);
  EXPECT_EQ(seen.result, -1);
  EXPECT_EQ(seen.error, FSOUND_ERR_BUSY);
  // Had a nested render consumed its 2000 frames, the values here would jump ahead by 2000 from
  // that point.
  for (std::int64_t f = 0; f < kRate; ++f) {
    ASSERT_EQ(out[2 * static_cast<std::size_t>(f)], rampAt(f)) << "frame " << f;
    ASSERT_EQ(out[2 * static_cast<std::size_t>(f) + 1], rampAt(f)) << "frame " << f;
  }
}

}  // namespace
}  // namespace tracksound_test
