// SPDX-License-Identifier: MIT
#include "backdrop.h"

#include "gl_test_context.h"
#include "gl_test_support.h"

#include <gtest/gtest.h>

#include <cmath>
#include <optional>

namespace {

constexpr double kPi = 3.14159265358979323846;
// The bars nearly coincide here: red and blue share their rows, grey sits 4 rows lower.
const double kBarsTogether = (kPi / 2.0 - 0.2) / 2.0;

Rgb lineColour(int strip) {
  const double g = columnStripShade(strip);
  return toRgb(0.5 * g, 0.25 * g, 0.0);
}

Rgb fillColour(int strip) {
  const double g = columnStripShade(strip);
  return toRgb(g, 0.5 * g, 0.0);
}

Rgb barColour(int type, int line) {
  const double s = barLineShade(line);
  return type == 1 ? toRgb(s, 0, 0) : type == 2 ? toRgb(s, s, s) : toRgb(0, 0, s);
}

// Where a pixel centre lies on a quad edge, rasterisation rules decide; the model says nothing.
bool nearEdge(double centre, double edge) { return std::abs(centre - edge) < 1e-3; }

// The colour the backdrop's quads give one pixel, drawn in order so the last quad covering
// the pixel centre wins; nothing when the centre sits on an edge.
std::optional<Rgb> modelPixel(double t, int px, int py) {
  const double cx = px + 0.5, cy = py + 0.5;
  for (int bar = kBarCount - 1; bar >= 0; --bar) {
    const double top = barTop(bar, t);
    if (nearEdge(cy, top) || nearEdge(cy, top + kBarHeight)) {
      return std::nullopt;
    }
    if (cy > top && cy < top + kBarHeight) {
      const double offset = cy - top;
      if (nearEdge(offset, std::floor(offset + 0.5))) {
        return std::nullopt;
      }
      return barColour(bar + 1, static_cast<int>(offset));
    }
  }
  for (int y = 480 - kColumnSliceHeight; y >= 0; y -= kColumnSliceHeight) {
    if (py < y) {
      continue;
    }
    const double left = columnSliceCentre(y, t) - 16.0;
    const double offset = cx - left;
    if (offset < -1e-3 || offset > kColumnSliceWidth + 1e-3) {
      continue;
    }
    if (nearEdge(offset, std::floor(offset + 0.5))) {
      return std::nullopt;
    }
    const int strip = static_cast<int>(offset);
    return py == y ? lineColour(strip) : fillColour(strip);
  }
  return Rgb{0, 0, 0};
}

using Backdrop = GlTest;

class BackdropPicture : public GlTest, public testing::WithParamInterface<double> {};

TEST_P(BackdropPicture, EveryPixelIsTheColourOfTheLastQuadCoveringIt) {
  const double t = GetParam();
  drawBackdropAt(t);
  const WindowImage image = readWindow();
  int compared = 0, wrong = 0;
  for (int y = 0; y < 480; ++y) {
    for (int x = 0; x < 640; ++x) {
      const std::optional<Rgb> expected = modelPixel(t, x, y);
      if (!expected) {
        continue;
      }
      ++compared;
      if (!nearRgb(image.at(x, y), *expected, 1) && ++wrong <= 10) {
        ADD_FAILURE() << "t " << t << " pixel (" << x << ", " << y << ") is " << image.at(x, y) << ", expected "
                      << *expected;
      }
    }
  }
  EXPECT_EQ(wrong, 0);
  EXPECT_GT(compared, 640 * 480 * 9 / 10);  // pixel centres on edges are few
}

INSTANTIATE_TEST_SUITE_P(Times, BackdropPicture, testing::Values(0.0, 0.37, kBarsTogether, 3.9, 21.25));

class BackdropVisibleFill : public GlTest, public testing::WithParamInterface<double> {};

// The fill left out is only ever fill that later slices paint over: not one pixel differs.
TEST_P(BackdropVisibleFill, GivesTheSamePictureAsFillToTheBottomEdge) {
  const double t = GetParam();
  drawBackdropAt(t, ColumnFill::ToBottomEdge);
  const WindowImage whole = readWindow();
  glClear(GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT);
  drawBackdropAt(t, ColumnFill::VisibleOnly);
  const WindowImage visible = readWindow();
  int wrong = 0;
  for (int y = 0; y < 480; ++y) {
    for (int x = 0; x < 640; ++x) {
      if (!(visible.at(x, y) == whole.at(x, y)) && ++wrong <= 10) {
        ADD_FAILURE() << "t " << t << " pixel (" << x << ", " << y << ") is " << visible.at(x, y) << ", drawn whole "
                      << whole.at(x, y);
      }
    }
  }
  EXPECT_EQ(wrong, 0);
  // And most of the fill is left out, or there was no point.
  double filled = 0.0;
  const std::vector<StripFillBottoms> bottoms = columnFillBottoms(t);
  for (std::size_t slice = 0; slice < bottoms.size(); ++slice) {
    for (const double bottom : bottoms[slice]) {
      filled += bottom - (static_cast<double>(slice) * kColumnSliceHeight + 1.0);
    }
  }
  EXPECT_LT(filled, 80.0 * kColumnSliceWidth * 240.0 / 2.0);
}

// Still, slow and fast swings of the column, and the bars over it.
INSTANTIATE_TEST_SUITE_P(Times, BackdropVisibleFill,
                         testing::Values(0.0, 0.37, 0.785, kBarsTogether, 3.9, 12.6, 21.25));

TEST_F(Backdrop, TopSliceLineIsHalfAsBrightAsItsFill) {
  drawBackdropAt(0.0);  // the top slice is centred at 320, strips on whole pixels 304..335
  const WindowImage image = readWindow();
  for (int i = 0; i < kColumnSliceWidth; ++i) {
    EXPECT_TRUE(nearRgb(image.at(304 + i, 0), lineColour(i), 1)) << "strip " << i << " " << image.at(304 + i, 0);
    EXPECT_TRUE(nearRgb(image.at(304 + i, 3), fillColour(i), 1)) << "strip " << i << " " << image.at(304 + i, 3);
  }
  EXPECT_EQ(image.at(320, 3), toRgb(1.0, 0.5, 0.0));  // strip 16 is the brightest
  EXPECT_EQ(image.at(303, 0), (Rgb{0, 0, 0}));
  EXPECT_EQ(image.at(336, 0), (Rgb{0, 0, 0}));
}

TEST_F(Backdrop, ColumnFillRunsToTheBottomEdgeBesideTheLastSlice) {
  drawBackdropAt(0.0);
  const WindowImage image = readWindow();
  // The last slice starts at row 474: its line there, its fill below.
  const int left = static_cast<int>(std::ceil(columnSliceCentre(474, 0.0) - 16.0 - 0.5));
  EXPECT_EQ(image.at(left + 16, 474).b, 0);
  EXPECT_GT(image.at(left + 16, 474).r, 0);
  EXPECT_LT(image.at(left + 16, 474).r, image.at(left + 16, 479).r);
  // Earlier slices swing further left; their fill still reaches row 479 where nothing covers it.
  int orange = 0;
  for (int x = 0; x < 640; ++x) {
    orange += image.at(x, 479).r > 0 && image.at(x, 479).b == 0;
  }
  EXPECT_GT(orange, 2 * kColumnSliceWidth);
}

TEST_F(Backdrop, BlueCoversGreyCoversRed) {
  drawBackdropAt(kBarsTogether);
  const WindowImage image = readWindow();
  const double red = barTop(0, kBarsTogether), grey = barTop(1, kBarsTogether), blue = barTop(2, kBarsTogether);
  ASSERT_NEAR(red, blue, 1e-6);
  ASSERT_GT(grey, blue + 3.0);
  // Red lies exactly under blue: no red line shows anywhere.
  for (int y = 0; y < 480; ++y) {
    EXPECT_FALSE(image.at(5, y).r > 0 && image.at(5, y).g == 0) << y;
  }
  const int lastBlueRow = static_cast<int>(std::floor(blue + kBarHeight - 0.5));
  EXPECT_EQ(image.at(5, lastBlueRow), barColour(3, 39));
  // Below blue, the rest of grey shows.
  const Rgb belowBlue = image.at(5, lastBlueRow + 1);
  EXPECT_EQ(belowBlue.r, belowBlue.b);
  EXPECT_GT(belowBlue.r, 0);
}

TEST_F(Backdrop, LeavesStacksAndLeavesTexturingBlendingAndLightingOff) {
  glEnable(GL_TEXTURE_2D);
  glEnable(GL_BLEND);
  for (int pass = 0; pass < 3; ++pass) {
    drawBackdropAt(pass * 0.5);
  }
  EXPECT_EQ(modelviewStackDepth(), 1);
  EXPECT_EQ(projectionStackDepth(), 1);
  EXPECT_EQ(currentMatrixMode(), static_cast<GLenum>(GL_MODELVIEW));
  EXPECT_TRUE(capabilities({}, {GL_TEXTURE_2D, GL_BLEND, GL_LIGHTING}));
}

}  // namespace
