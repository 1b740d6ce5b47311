// SPDX-License-Identifier: MIT
#include "screen_space.h"

#include "gl_test_context.h"

#include <gtest/gtest.h>

#include <ostream>

namespace {

// Draws a one-unit square between beginScreenSpace and endScreenSpace, then reads the window back
// to see where it landed. Each case gives the extent in units and the window pixels one unit must
// cover. The matrix stack depths are noted first, so that the pair can be shown to push and pop
// both stacks evenly.
struct SpaceCase {
  double width, height;
  int pixelsPerUnit;
};

std::ostream &operator<<(std::ostream &out, const SpaceCase &c) { return out << c.width << " x " << c.height; }

class ScreenSpace : public GlTest, public testing::WithParamInterface<SpaceCase> {};

TEST_P(ScreenSpace, UnitsRunFromTheTopLeftCorner) {
  const SpaceCase c = GetParam();
  const GLint modelview = modelviewStackDepth(), projection = projectionStackDepth();
  beginScreenSpace(c.width, c.height);
  EXPECT_EQ(modelviewStackDepth(), modelview + 1);
  EXPECT_EQ(projectionStackDepth(), projection + 1);
  glDisable(GL_LIGHTING);
  glColor3f(1.0f, 1.0f, 1.0f);
  glBegin(GL_QUADS);  // one unit at (2, 3), at z = 0 as the drawers give it
  glVertex3f(2, 3, 0);
  glVertex3f(3, 3, 0);
  glVertex3f(3, 4, 0);
  glVertex3f(2, 4, 0);
  glEnd();
  endScreenSpace();

  EXPECT_EQ(modelviewStackDepth(), modelview);
  EXPECT_EQ(projectionStackDepth(), projection);
  EXPECT_EQ(currentMatrixMode(), static_cast<GLenum>(GL_MODELVIEW));
  const WindowImage image = readWindow();
  const int n = c.pixelsPerUnit;
  // The count rules out stray or oversized drawing, and the two corner pixels fix the place. With
  // n = 2 the square is 4 pixels, from (4, 6) to (5, 7).
  EXPECT_EQ(image.countColour(Rgb{255, 255, 255}), n * n);
  EXPECT_EQ(image.at(2 * n, 3 * n), (Rgb{255, 255, 255}));
  EXPECT_EQ(image.at(3 * n - 1, 4 * n - 1), (Rgb{255, 255, 255}));
}

INSTANTIATE_TEST_SUITE_P(Sizes, ScreenSpace, testing::Values(SpaceCase{640, 480, 1}, SpaceCase{320, 240, 2}));

}  // namespace
