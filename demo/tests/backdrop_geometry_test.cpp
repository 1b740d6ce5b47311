// SPDX-License-Identifier: MIT
#include "backdrop.h"

#include <gtest/gtest.h>

#include <cmath>
#include <ostream>

namespace {

// Checks the backdrop's geometry functions as plain numbers, without drawing. The column's slice
// centres and the bars' tops are compared with sine values at time zero, then at a later time,
// then swept over 30 seconds against the window's limits; the two shade functions are checked at a
// few indices each.
TEST(BackdropGeometry, AtTimeZeroTheColumnFollowsTheSlicesSine) {
  EXPECT_DOUBLE_EQ(columnSliceCentre(0, 0.0), 320.0);
  for (int y = 0; y < 480; y += 6) {
    EXPECT_NEAR(columnSliceCentre(y, 0.0), 300.0 * std::sin(y / 70.0) + 320.0, 1e-9) << y;
  }
}

TEST(BackdropGeometry, AtTimeZeroTheBarsStartAtTheirPhases) {
  EXPECT_DOUBLE_EQ(barTop(0, 0.0), 240.0);
  EXPECT_NEAR(barTop(1, 0.0), 279.734, 1e-3);
  EXPECT_NEAR(barTop(2, 0.0), 317.884, 1e-3);
}

TEST(BackdropGeometry, TimeMovesColumnAndBarsAtTwiceItsRate) {
  const double t = 0.7;
  EXPECT_NEAR(columnSliceCentre(60, t), 300.0 * std::sin(60 / 70.0 - 1.4) + 320.0, 1e-9);
  EXPECT_NEAR(barTop(1, t), 200.0 * std::sin(1.4 + 0.2) + 240.0, 1e-9);
}

// The bounds are the sines' extremes: a centre of 320 plus or minus 300 with 16 either side spans
// 4 to 636, and a top of 240 plus or minus 200 with 40 below it spans 40 to 480.
TEST(BackdropGeometry, NothingLeavesTheWindowAtAnyTime) {
  for (double t = 0.0; t < 30.0; t += 0.013) {
    for (int y = 0; y < 480; y += 6) {
      const double centre = columnSliceCentre(y, t);
      EXPECT_GE(centre - 16.0, 4.0 - 1e-9);
      EXPECT_LE(centre + 16.0, 636.0 + 1e-9);
    }
    for (int bar = 0; bar < 3; ++bar) {
      EXPECT_GE(barTop(bar, t), 40.0 - 1e-9);
      EXPECT_LE(barTop(bar, t) + 40.0, 480.0 + 1e-9);
    }
  }
}

struct ShadeCase {
  double (*shade)(int);
  int index;
  double value;
};

std::ostream &operator<<(std::ostream &out, const ShadeCase &c) {
  return out << (c.shade == columnStripShade ? "strip " : "line ") << c.index;
}

class BackdropShade : public testing::TestWithParam<ShadeCase> {};

// The strips' peak is at index 16 of 0 to 31, one step nearer the last, so that edge is slightly
// lighter: 0.1655 against 0.125.
TEST_P(BackdropShade, PeaksInTheMiddleAndIsDarkAtTheEdges) {
  EXPECT_NEAR(GetParam().shade(GetParam().index), GetParam().value, 1e-4);
}

INSTANTIATE_TEST_SUITE_P(StripsAndLines, BackdropShade,
                         testing::Values(ShadeCase{columnStripShade, 0, 0.125}, ShadeCase{columnStripShade, 16, 1.0},
                                         ShadeCase{columnStripShade, 31, 0.1655}, ShadeCase{barLineShade, 0, 0.125},
                                         ShadeCase{barLineShade, 20, 1.0}, ShadeCase{barLineShade, 39, 0.1568}));

}  // namespace
