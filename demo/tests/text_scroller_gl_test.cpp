// SPDX-License-Identifier: MIT
// The scroller drawn in the demo's perspective projection, read back at chosen points of one glyph.
#include "gl_test_context.h"
#include "gl_test_support.h"
#include "picture_fixtures.h"
#include "text_scroller.h"

#include <gtest/gtest.h>

#include <cmath>
#include <vector>

namespace {

const Rgb kBackground{51, 102, 153};
// The fixture's 'a' cell: left half this colour, right half black.
constexpr double kGlyphColour[3] = {200 / 255.0, 120 / 255.0, 240 / 255.0};
// The standalone 'a' of "presents a tame": its neighbours are 2.4 units away.
constexpr int kLoneA = 52;

struct WindowPoint {
  int x, y;
};

// A point of the scroller's scaled frame (z = 0 there) to window pixels, rows top-down:
// eye = (-1 + 0.6 gx, -0.8 + gy, -12) under a 45 degree, 4:3 perspective.
WindowPoint toWindow(double gx, double gy) {
  const double f = 1.0 / std::tan(22.5 * M_PI / 180.0);
  const double ndcX = f / (4.0 / 3.0) * (-1.0 + 0.6 * gx) / 12.0;
  const double ndcY = f * (-0.8 + gy) / 12.0;
  return {static_cast<int>(std::floor((ndcX + 1.0) / 2.0 * 640.0)),
          static_cast<int>(std::floor((1.0 - (ndcY + 1.0) / 2.0) * 480.0))};
}

ScrollerGlyph glyphAt(double e, int index) {
  for (const ScrollerGlyph &g : scrollerGlyphs(scrollerMessage(3), e)) {
    if (g.index == index) {
      return g;
    }
  }
  ADD_FAILURE() << "no glyph " << index;
  return {};
}

// A time at which the lone 'a' is near the middle of the window; in 1/64 s steps so that
// start + e - start is e exactly.
double timeWithLoneACentred() {
  double best = 0.0, bestDistance = 1e9;
  for (int k = 0; k < 20 * 64; ++k) {
    const double e = k / 64.0;
    const double distance = std::fabs(-1.0 + 0.6 * glyphAt(e, kLoneA).x);
    if (distance < bestDistance) {
      best = e, bestDistance = distance;
    }
  }
  return best;
}

class ScrollerDrawing : public GlTest {
 protected:
  void SetUp() override {
    GlTest::SetUp();
    enterOverlayRoot();
    glClearColor(0.2f, 0.4f, 0.6f, 1.0f);
  }
  void clear() { glClear(GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT); }
};

TEST_F(ScrollerDrawing, ShadowPassesAndColouredPassAroundOneGlyph) {
  const double e = timeWithLoneACentred();
  TextScroller scroller(3);
  scroller.draw(100.0);  // the first draw fixes the start
  clear();
  scroller.draw(100.0 + e);
  const WindowImage image = readWindow();
  const ScrollerGlyph g = glyphAt(e, kLoneA);
  const double x = g.x, y = g.y;

  const Rgb shaded =
      toRgb(std::pow(kGlyphColour[0] * 1.0, 2), std::pow(kGlyphColour[1] * 0.5, 2), std::pow(kGlyphColour[2] * 1.0, 2));
  const Rgb black{0, 0, 0};
  struct Probe {
    const char *where;
    double gx, gy;
    Rgb expected;
  };
  // Passes: first black at (x, y), second black at (x - 0.4, y + 0.4), coloured at
  // (x - 0.47, y + 0.47), each a unit square; the cell's left half is coloured, right half black.
  const Probe probes[] = {
      {"first black pass, coloured texels", x - 0.25, y - 0.3, black},
      {"first black pass, black texels", x + 0.25, y - 0.3, kBackground},
      {"second black pass below the coloured one", x - 0.65, y - 0.065, black},
      {"coloured pass, coloured texels", x - 0.72, y + 0.47, shaded},
      {"coloured pass, black texels over the second pass's black texels", x - 0.22, y + 0.77, kBackground},
      {"between the glyph and its neighbour", x + 1.2, y, kBackground},
  };
  for (const Probe &p : probes) {
    const WindowPoint w = toWindow(p.gx, p.gy);
    ASSERT_TRUE(w.x >= 0 && w.x < 640 && w.y >= 0 && w.y < 480) << p.where;
    EXPECT_TRUE(nearRgb(image.at(w.x, w.y), p.expected, 2))
        << p.where << ": pixel (" << w.x << ", " << w.y << ") is " << image.at(w.x, w.y) << ", expected " << p.expected;
  }
  EXPECT_GT(image.countColour(kBackground), 640 * 480 / 2) << "most of the window is untouched";
}

// Only the time since the first draw matters.
TEST_F(ScrollerDrawing, TimeCountsFromTheFirstDraw) {
  const double e = timeWithLoneACentred();
  TextScroller early(3), late(3);
  early.draw(3.0);
  clear();
  early.draw(3.0 + e);
  const WindowImage fromEarly = readWindow();
  late.draw(250.0);
  clear();
  late.draw(250.0 + e);
  const WindowImage fromLate = readWindow();
  int differing = 0;
  for (int y = 0; y < 480; ++y) {
    for (int x = 0; x < 640; ++x) {
      differing += fromEarly.at(x, y) != fromLate.at(x, y);
    }
  }
  EXPECT_EQ(differing, 0);
  EXPECT_LT(fromLate.countColour(kBackground), 640 * 480) << "something was drawn";
}

TEST_F(ScrollerDrawing, FirstFrameOfTheDemosMessageIsOffToTheRight) {
  TextScroller scroller(3);
  clear();
  scroller.draw(5.0);
  EXPECT_EQ(readWindow().countColour(kBackground), 640 * 480);
}

TEST_F(ScrollerDrawing, RestoresTheModelviewAndLeavesBlendingLightingAndDepthOff) {
  TextScroller scroller(3);
  glEnable(GL_LIGHTING);
  glEnable(GL_BLEND);
  glTranslatef(1.0f, 2.0f, 3.0f);
  const MatrixStacks stacks = readMatrixStacks();

  scroller.draw(0.0);
  scroller.draw(timeWithLoneACentred());

  EXPECT_TRUE(stacksRestored(stacks));
  EXPECT_TRUE(capabilities({}, {GL_BLEND, GL_LIGHTING, GL_DEPTH_TEST, GL_TEXTURE_2D}));
  EXPECT_TRUE(blendFunction(GL_SRC_COLOR, GL_SRC_ALPHA));
}

}  // namespace
