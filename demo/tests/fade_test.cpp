// SPDX-License-Identifier: MIT
#include "fade.h"

#include "backdrop.h"
#include "gl_test_context.h"
#include "gl_test_support.h"

#include <gtest/gtest.h>

#include <cmath>
#include <ostream>

namespace {

// Checks that drawFade() mixes a grey over the window in proportion to the level, and that
// repeated calls leave the matrix stacks at their base depth. Each parameterised case draws a
// backdrop, reads the window, fades it, reads it again and compares the second picture with a mix
// worked out from the first.
struct FadeCase {
  double level;
  double grey;
  double weight;  // of the grey in the mix, after the GL clamps the alpha
};

std::ostream &operator<<(std::ostream &out, const FadeCase &c) {
  return out << "level " << c.level << ", grey " << c.grey;
}

class FadePicture : public GlTest, public testing::WithParamInterface<FadeCase> {};

TEST_P(FadePicture, MixesThePictureWithTheGrey) {
  const FadeCase c = GetParam();
  drawBackdropAt(1.3);  // a picture with many colours, black included
  const WindowImage before = readWindow();
  drawFade(c.level, c.grey);
  const WindowImage after = readWindow();

  const double grey = 255.0 * c.grey;
  int wrong = 0;
  // Every third pixel in both directions, about a ninth of the window, keeps the loop short.
  for (int y = 0; y < 480; y += 3) {
    for (int x = 0; x < 640; x += 3) {
      const Rgb b = before.at(x, y), a = after.at(x, y);
      // A channel of 200 under grey 1.0 at weight 0.25 gives 200 * 0.75 + 255 * 0.25 = 213.75; the
      // tolerance of 1.5 then accepts 213 to 215.
      auto mixed = [&](uint8_t v) { return v * (1.0 - c.weight) + grey * c.weight; };
      const bool ok =
          std::abs(a.r - mixed(b.r)) <= 1.5 && std::abs(a.g - mixed(b.g)) <= 1.5 && std::abs(a.b - mixed(b.b)) <= 1.5;
      // The counter grows for each bad sample, but only the first five are printed; the final
      // check reports the full total.
      if (!ok && ++wrong <= 5) {
        ADD_FAILURE() << "level " << c.level << " grey " << c.grey << " at (" << x << ", " << y << "): " << b
                      << " became " << a;
      }
    }
  }
  EXPECT_EQ(wrong, 0);
}

INSTANTIATE_TEST_SUITE_P(Levels, FadePicture,
                         testing::Values(FadeCase{0.0, 0.0, 0.0}, FadeCase{0.5, 0.0, 0.5}, FadeCase{1.0, 0.0, 1.0},
                                         FadeCase{1.2, 0.0, 1.0}, FadeCase{-0.5, 0.0, 0.0}, FadeCase{0.25, 1.0, 0.25},
                                         FadeCase{1.0, 1.0, 1.0}));

using Fade = GlTest;

TEST_F(Fade, AtFullLevelTheWholeWindowIsTheGrey) {
  drawBackdropAt(0.0);
  drawFade(1.0, 0.0);
  EXPECT_EQ(readWindow().countColour(Rgb{0, 0, 0}), 640 * 480);
}

TEST_F(Fade, RepeatedCallsLeaveTheStacksAndKeepBlendingOn) {
  // The levels run on past 1.0, and a push left open by any pass would add up in the depths below.
  for (double level = 0.0; level < 1.3; level += 0.1) {
    drawFade(level, 0.0);
  }
  EXPECT_EQ(modelviewStackDepth(), 1);
  EXPECT_EQ(projectionStackDepth(), 1);
  EXPECT_EQ(currentMatrixMode(), static_cast<GLenum>(GL_MODELVIEW));
  EXPECT_TRUE(capabilities({GL_BLEND}, {GL_LIGHTING, GL_TEXTURE_2D}));
}

}  // namespace
