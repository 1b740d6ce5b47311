// SPDX-License-Identifier: MIT
#include "time_to_screen.h"

#include <gtest/gtest.h>

#include <cctype>
#include <chrono>
#include <cmath>
#include <cstdint>
#include <string>
#include <vector>

namespace {

// Checks the screen delay estimate from the bottom up: the running median on its own, then the
// frames ahead built from two such medians, then the conversion from seconds to frames. Each group
// is a parameterised suite whose table rows carry the inputs and the expected number. The two
// suites with state build a fresh object for each row and feed it the inputs in order, so no row
// depends on another.
constexpr int kRate = 44100;
constexpr std::int64_t kLimit = 11025;  // 250 ms

// GoogleTest wants case names made of letters, digits and underscores, and unique within a suite,
// so "two: the lower" becomes "twothelower". Descriptions that differ only in punctuation would
// collide.
std::string caseName(const char *what) {
  std::string name;
  for (const char *c = what; *c != '\0'; ++c) {
    if (std::isalnum(static_cast<unsigned char>(*c))) {
      name += *c;
    }
  }
  return name;
}

struct Values {
  const char *what;
  std::vector<std::int64_t> values;  // oldest first
  std::int64_t median;
};

class RunningMedianOf : public testing::TestWithParam<Values> {};

TEST_P(RunningMedianOf, TheLastFewValuesWithinTheLimit) {
  RunningMedian median(kLimit);
  for (const std::int64_t v : GetParam().values) {
    median.add(v);
  }
  EXPECT_EQ(median.median(), GetParam().median);
}

// The median keeps five values, so the eight of "the oldest drop out" leave 1000 to 1400, with
// 1200 in the middle. In the run of stalls each 90000 is stored as 11025, which sorts to 4400,
// 4600, 11025, 11025, 11025.
INSTANTIATE_TEST_SUITE_P(
    Values, RunningMedianOf,
    testing::Values(Values{"none yet", {}, 0}, Values{"one", {4000}, 4000},
                    Values{"two: the lower", {4000, 3000}, 3000}, Values{"three", {4000, 9000, 3000}, 4000},
                    Values{"one stall among steady passes", {4600, 4500, 90000, 4700, 4400}, 4600},
                    Values{"a run of stalls stops at the limit", {4600, 90000, 90000, 90000, 4400}, kLimit},
                    Values{"the oldest drop out", {9000, 9000, 9000, 1000, 1100, 1200, 1300, 1400}, 1200},
                    Values{"a clock going back counts as none", {-500, -500, 2000}, 0}),
    [](const testing::TestParamInfo<Values> &info) { return caseName(info.param.what); });

struct Pass {
  int readMs;
  int shownMs;
};

struct Passes {
  const char *what;
  std::vector<Pass> passes;
  std::int64_t framesAhead;
};

class TimeToScreenAfter : public testing::TestWithParam<Passes> {};

// Ahead by the time from the read to the screen, and half the time between pictures.
TEST_P(TimeToScreenAfter, IsTheTimeToTheScreenAndHalfTheTimeOnIt) {
  // The clock's epoch will do as a start, since passShown uses only differences between times.
  const TimeToScreen::Clock::time_point start{};
  TimeToScreen time(kRate, 0.25);
  for (const Pass &p : GetParam().passes) {
    time.passShown(start + std::chrono::milliseconds(p.readMs), start + std::chrono::milliseconds(p.shownMs));
  }
  EXPECT_EQ(time.framesAhead(), GetParam().framesAhead);
}

// In "one stall" the gaps between pictures are 100, 2000, 100 and 100 ms; the long one is cut to
// 250 and the lower middle stays 100. The 5512 is 11025 / 2 in whole numbers.
INSTANTIATE_TEST_SUITE_P(
    Passes, TimeToScreenAfter,
    testing::Values(Passes{"none yet: the frame heard", {}, 0},
                    // 100 ms to the screen; no second picture yet to say how long it stays.
                    Passes{"one pass", {{0, 100}}, 4410},
                    // Every 100 ms, 80 of them from the read to the swap: 80 + 50 ms.
                    Passes{"steady passes", {{20, 100}, {120, 200}, {220, 300}, {320, 400}}, 3528 + 2205},
                    // A 2 s stall in the middle leaves the median where it was.
                    Passes{"one stall", {{20, 100}, {120, 200}, {220, 2200}, {2220, 2300}, {2320, 2400}}, 3528 + 2205},
                    // Stalls in a row: at most 250 ms each way.
                    Passes{"stalls in a row", {{0, 1000}, {1000, 2000}, {2000, 3000}}, 11025 + 5512}),
    [](const testing::TestParamInfo<Passes> &info) { return caseName(info.param.what); });

struct Conversion {
  double seconds;
  std::int64_t frames;
};

class SecondsToSoundFrames : public testing::TestWithParam<Conversion> {};

TEST_P(SecondsToSoundFrames, RoundToTheNearestFrameAndNeverBelowZero) {
  EXPECT_EQ(secondsToSoundFrames(GetParam().seconds, kRate), GetParam().frames) << GetParam().seconds;
}

// 0.6 of a frame rounds up to 1, and NaN gives 0 because it fails the greater-than-zero
// comparison.
INSTANTIATE_TEST_SUITE_P(Times, SecondsToSoundFrames,
                         testing::Values(Conversion{0.0, 0}, Conversion{0.1, 4410}, Conversion{0.25, 11025},
                                         Conversion{1.0 / kRate * 0.6, 1}, Conversion{-0.01, 0},
                                         Conversion{std::nan(""), 0}));

}  // namespace
