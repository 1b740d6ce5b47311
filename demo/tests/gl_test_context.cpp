// SPDX-License-Identifier: MIT
#include "gl_test_context.h"

#include "display.h"

#include <SDL.h>

#include <algorithm>
#include <cmath>
#include <cstdlib>

// Gives the GL tests one shared window, a known state around each test, and read-back of pixels,
// stack depths and matrix mode. SetUp() opens the window on first use, saves the attributes and
// clears the buffers; TearDown() unwinds the matrix stacks and restores the attributes.
std::ostream &operator<<(std::ostream &out, const Rgb &c) {
  return out << "(" << int(c.r) << ", " << int(c.g) << ", " << int(c.b) << ")";
}

uint8_t toChannel(double component) {
  const double clamped = component < 0.0 ? 0.0 : (component > 1.0 ? 1.0 : component);
  // Rounds to nearest, so 0.5 gives 127.5 and then 128.
  return static_cast<uint8_t>(std::lround(static_cast<float>(clamped) * 255.0f));
}

Rgb toRgb(double r, double g, double b) { return Rgb{toChannel(r), toChannel(g), toChannel(b)}; }

bool nearRgb(const Rgb &a, const Rgb &b, int tolerance) {
  return std::abs(a.r - b.r) <= tolerance && std::abs(a.g - b.g) <= tolerance && std::abs(a.b - b.b) <= tolerance;
}

WindowImage::WindowImage(int width, int height, std::vector<uint8_t> rgb)
    : width_(width), height_(height), rgb_(std::move(rgb)) {}

Rgb WindowImage::at(int x, int y) const {
  // Three bytes per pixel, row after row. Keep x below the width: a larger x reads from the next
  // row, and at() throws only beyond the whole buffer.
  const size_t i = (static_cast<size_t>(y) * static_cast<size_t>(width_) + static_cast<size_t>(x)) * 3;
  return Rgb{rgb_.at(i), rgb_.at(i + 1), rgb_.at(i + 2)};
}

int WindowImage::countColour(const Rgb &c) const {
  int n = 0;
  for (int y = 0; y < height_; ++y) {
    for (int x = 0; x < width_; ++x) {
      n += at(x, y) == c;
    }
  }
  return n;
}

WindowImage readWindow() {
  const int w = kWindowWidth, h = kWindowHeight;
  std::vector<uint8_t> bottomUp(static_cast<size_t>(w) * h * 3);
  glPixelStorei(GL_PACK_ALIGNMENT, 1);
  glReadPixels(0, 0, w, h, GL_RGB, GL_UNSIGNED_BYTE, bottomUp.data());
  // GL rows run bottom-up; tests speak in window rows.
  std::vector<uint8_t> topDown(bottomUp.size());
  const size_t row = static_cast<size_t>(w) * 3;
  for (int y = 0; y < h; ++y) {
    // Output row 0 takes GL row h - 1, which is 479 in a 480-row window.
    std::copy_n(bottomUp.begin() + static_cast<std::ptrdiff_t>((h - 1 - y) * row), row,
                topDown.begin() + static_cast<std::ptrdiff_t>(y * row));
  }
  return WindowImage(w, h, std::move(topDown));
}

Rgb readPixel(int x, int y) {
  uint8_t p[3] = {0, 0, 0};
  glPixelStorei(GL_PACK_ALIGNMENT, 1);
  glReadPixels(x, kWindowHeight - 1 - y, 1, 1, GL_RGB, GL_UNSIGNED_BYTE, p);
  return Rgb{p[0], p[1], p[2]};
}

namespace {

GLint getInteger(GLenum name) {
  GLint v = -1;
  glGetIntegerv(name, &v);
  return v;
}

void openWindowOnce() {
  static bool open = false;
  if (open) {
    return;
  }
  initDisplay();  // exits with the demo's own message when there is no display
  initProjection();
  open = true;
}

// Only pops, and stops at the given depth because popping the last matrix is a GL error.
void popTo(GLenum mode, GLenum depthName, GLint depth) {
  glMatrixMode(mode);
  while (getInteger(depthName) > depth) {
    glPopMatrix();
  }
}

}  // namespace

GLint modelviewStackDepth() { return getInteger(GL_MODELVIEW_STACK_DEPTH); }
GLint projectionStackDepth() { return getInteger(GL_PROJECTION_STACK_DEPTH); }
GLenum currentMatrixMode() { return static_cast<GLenum>(getInteger(GL_MATRIX_MODE)); }

void GlTest::SetUp() {
  openWindowOnce();
  // Runs before glPushAttrib(), so the attributes it sets are the ones TearDown() brings back.
  initProjection();
  glPushAttrib(GL_ALL_ATTRIB_BITS);
  resetRenderState();
  glClear(GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT);
}

void GlTest::TearDown() {
  // A drawer that unbalanced a stack fails its own test; the next test starts clean anyway.
  popTo(GL_PROJECTION, GL_PROJECTION_STACK_DEPTH, 1);
  popTo(GL_MODELVIEW, GL_MODELVIEW_STACK_DEPTH, 1);
  // Restores attributes, matrix mode included, but neither matrices nor stack depths, hence the
  // two popTo() calls above.
  glPopAttrib();
  // GL keeps an error until it is queried, so this also catches one raised earlier in the test
  // body.
  ASSERT_EQ(glGetError(), static_cast<GLenum>(GL_NO_ERROR));
}
