// SPDX-License-Identifier: MIT
#include "fade.h"
#include "frame_loop.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <ostream>
#include <string>

namespace {

// Pins the number rules behind the frame loop and the fade: the beat flag, the caption text, the
// music volume and the fade level. None of these tests uses the GL fixture, so they need no
// window. The tables feed parameterised tests, and the stream operators make a failing case print
// its inputs.
struct BeatCase {
  int order;
  int row;
  bool restPose;
};

std::ostream &operator<<(std::ostream &out, const BeatCase &c) {
  return out << "order " << c.order << ", row " << c.row;
}

class BeatFlag : public testing::TestWithParam<BeatCase> {};

TEST_P(BeatFlag, FollowsTheRowsOfEightOutsideOrderOne) {
  const BeatCase c = GetParam();
  EXPECT_EQ(beatFlag(c.order, c.row), c.restPose) << "order " << c.order << " row " << c.row;
}

// The false cases are rows where row - 2 leaves 1 when divided by 8: 3, 11 and 59 (57 = 7 * 8 +
// 1), while 31 leaves 5. For row -5 the C++ remainder of -7 is -7, not 1. The last row is the
// lowest whose row - 2 still fits an int.
INSTANTIATE_TEST_SUITE_P(Rows, BeatFlag,
                         testing::Values(BeatCase{2, 0, true}, BeatCase{2, 1, true}, BeatCase{2, 2, true},
                                         BeatCase{2, 3, false}, BeatCase{2, 4, true}, BeatCase{2, 10, true},
                                         BeatCase{2, 11, false}, BeatCase{0, 3, false}, BeatCase{16, 59, false},
                                         BeatCase{16, 31, true},
                                         // Order 1 never leaves the rest pose.
                                         BeatCase{1, 0, true}, BeatCase{1, 3, true}, BeatCase{1, 11, true},
                                         // The remainder takes the sign of row - 2, so negative rows never hit 1.
                                         BeatCase{2, -1, true}, BeatCase{2, -5, true}, BeatCase{2, -6, true},
                                         BeatCase{2, -13, true},
                                         BeatCase{7, std::numeric_limits<int>::min() + 2, true}));

TEST(CaptionText, ShowsTheTimeWithSixDecimals) {
  EXPECT_EQ(captionText(0.0), "0.000000");
  // The seventh decimal rounds the sixth up, from 8 to 9, rather than being dropped.
  EXPECT_EQ(captionText(12.3456789), "12.345679");
  EXPECT_EQ(captionText(24.5), "24.500000");
  EXPECT_EQ(captionText(-0.25), "-0.250000");
}

TEST(CaptionText, AHugeTimeIsCutToTheBufferInsteadOfOverrunningIt) {
  const std::string caption = captionText(1e300);
  // In full the text would have 301 digits, a point and six decimals, 308 characters in all; the
  // first 255 are kept.
  EXPECT_EQ(caption.size(), 255u);
  EXPECT_EQ(caption.substr(0, 2), "10");
}

struct VolumeCase {
  double level;
  int volume;
};

std::ostream &operator<<(std::ostream &out, const VolumeCase &c) { return out << "level " << c.level; }

class FadeVolume : public testing::TestWithParam<VolumeCase> {};

TEST_P(FadeVolume, FallsFromFullToSilence) {
  EXPECT_EQ(fadeVolume(GetParam().level), GetParam().volume) << "level " << GetParam().level;
}

// Near the end, 255 * (1 - 0.996) = 1.02 truncates to 1 and 255 * (1 - 0.999) = 0.255 to 0. Levels
// outside 0..1 stay at the nearer end, and NaN must give silence.
INSTANTIATE_TEST_SUITE_P(Levels, FadeVolume,
                         testing::Values(VolumeCase{-0.5, 255}, VolumeCase{0.0, 255},
                                         VolumeCase{0.5, 127},  // 127.5 truncated
                                         VolumeCase{0.996, 1}, VolumeCase{0.999, 0}, VolumeCase{1.0, 0},
                                         VolumeCase{1.2, 0}, VolumeCase{std::numeric_limits<double>::quiet_NaN(), 0},
                                         VolumeCase{-std::numeric_limits<double>::infinity(), 255}));

TEST(FadeLevel, GrowsByOneFifthPerSecond) {
  EXPECT_EQ(fadeLevel(0.0), 0.0);
  EXPECT_DOUBLE_EQ(fadeLevel(2.5), 0.5);
  EXPECT_DOUBLE_EQ(fadeLevel(5.0), 1.0);
  // The level is not capped at 1.0, so its users have to accept larger values.
  EXPECT_DOUBLE_EQ(fadeLevel(6.0), 1.2);
}

}  // namespace
