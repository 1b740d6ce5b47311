// SPDX-License-Identifier: MIT
// GL tests: one demo window per test process, with pixel and matrix-stack read-back.
#pragma once

#include <GL/gl.h>
#include <gtest/gtest.h>

#include <cstdint>
#include <ostream>
#include <vector>

struct Rgb {
  uint8_t r = 0, g = 0, b = 0;
  bool operator==(const Rgb &o) const { return r == o.r && g == o.g && b == o.b; }
  bool operator!=(const Rgb &o) const { return !(*this == o); }
};
std::ostream &operator<<(std::ostream &out, const Rgb &c);

// The colour the GL stores for a component in 0..1 on an 8-bit channel.
uint8_t toChannel(double component);
Rgb toRgb(double r, double g, double b);

// Channels differ by at most `tolerance`.
bool nearRgb(const Rgb &a, const Rgb &b, int tolerance);

// A window-sized picture read back from the buffer being drawn, rows top-down (row 0 = top).
class WindowImage {
 public:
  WindowImage(int width, int height, std::vector<uint8_t> rgb);
  int width() const { return width_; }
  int height() const { return height_; }
  Rgb at(int x, int y) const;
  int countColour(const Rgb &c) const;

 private:
  int width_;
  int height_;
  std::vector<uint8_t> rgb_;
};

// Reads the whole 640x480 draw buffer (the back buffer: call before swapping).
WindowImage readWindow();
// One pixel in window rows top-down.
Rgb readPixel(int x, int y);

GLint modelviewStackDepth();
GLint projectionStackDepth();
GLenum currentMatrixMode();

// Each test starts from the state a frame-loop pass gives its first drawer: the demo's projection
// and light (initProjection), the modelview stack selected at identity, resetRenderState(),
// both buffers cleared. The window is opened with the demo's own initDisplay() on first use.
// State changes a test makes are undone afterwards (attributes popped, stacks rebalanced).
class GlTest : public testing::Test {
 protected:
  void SetUp() override;
  void TearDown() override;
};
