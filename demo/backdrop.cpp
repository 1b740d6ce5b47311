// SPDX-License-Identifier: MIT
#include "backdrop.h"

#include "display.h"
#include "screen_space.h"

#include <GL/gl.h>

#include <cmath>

namespace {

constexpr double kColumnWaveNumber = 1.0 / 70.0;
constexpr double kColumnSwing = 300.0;
constexpr double kColumnMiddle = 320.0;
constexpr double kColumnHalfWidth = 16.0;
// Stored to 12 digits, not pi/32 and pi/40 themselves: the shades depend on these exact values.
constexpr double kStripPhaseStep = 0.0981747704225;
constexpr double kLinePhaseStep = 0.078539816338;
constexpr double kBarSwing = 200.0;
constexpr double kBarMiddle = 240.0;
constexpr double kBarPhaseOffsets[kBarCount] = {0.0, 0.2, 0.4};

// A later slice hides a strip only with this much of it to spare on either side, whatever way
// the rasteriser rounds a pixel centre lying on an edge.
constexpr double kCoverMargin = 1.0;
constexpr int kColumnSliceCount = (kWindowHeight + kColumnSliceHeight - 1) / kColumnSliceHeight;

double cubedHalfWave(double phase) {
  const double h = (std::sin(phase) + 1.0) / 2.0;
  return h * h * h;
}

void quad(double x0, double y0, double x1, double y1) {
  glVertex3f(static_cast<GLfloat>(x0), static_cast<GLfloat>(y0), 0.0f);
  glVertex3f(static_cast<GLfloat>(x1), static_cast<GLfloat>(y0), 0.0f);
  glVertex3f(static_cast<GLfloat>(x1), static_cast<GLfloat>(y1), 0.0f);
  glVertex3f(static_cast<GLfloat>(x0), static_cast<GLfloat>(y1), 0.0f);
}

}  // namespace

double columnSliceCentre(double sliceTop, double t) {
  return kColumnSwing * std::sin(sliceTop * kColumnWaveNumber - 2.0 * t) + kColumnMiddle;
}

double barTop(int bar, double t) { return kBarSwing * std::sin(2.0 * t + kBarPhaseOffsets[bar]) + kBarMiddle; }

double columnStripShade(int strip) { return cubedHalfWave(strip * kStripPhaseStep); }

double barLineShade(int line) { return cubedHalfWave(line * kLinePhaseStep); }

std::vector<StripFillBottoms> columnFillBottoms(double t) {
  std::vector<double> lefts;
  for (int y = 0; y < kWindowHeight; y += kColumnSliceHeight) {
    lefts.push_back(columnSliceCentre(y, t) - kColumnHalfWidth);
  }
  std::vector<StripFillBottoms> bottoms(lefts.size());
  for (std::size_t slice = 0; slice < lefts.size(); ++slice) {
    for (int i = 0; i < kColumnSliceWidth; ++i) {
      const double x0 = i + lefts[slice];
      double bottom = kWindowHeight;
      // Slices are drawn top to bottom, each opaque from its top down to the bottom edge.
      for (std::size_t later = slice + 1; later < lefts.size(); ++later) {
        if (lefts[later] <= x0 - kCoverMargin && lefts[later] + kColumnSliceWidth >= x0 + 1.0 + kCoverMargin) {
          bottom = static_cast<double>(later) * kColumnSliceHeight;
          break;
        }
      }
      bottoms[slice][static_cast<std::size_t>(i)] = bottom;
    }
  }
  return bottoms;
}

void drawColumnSlice(double top, double centreX) {
  StripFillBottoms toBottomEdge;
  toBottomEdge.fill(kWindowHeight);
  drawColumnSlice(top, centreX, toBottomEdge);
}

void drawColumnSlice(double top, double centreX, const StripFillBottoms &fillBottoms) {
  glDisable(GL_TEXTURE_2D);
  glDisable(GL_BLEND);
  glDisable(GL_LIGHTING);
  glBegin(GL_QUADS);
  const double left = centreX - kColumnHalfWidth;
  for (int i = 0; i < kColumnSliceWidth; ++i) {
    const double g = columnStripShade(i);
    const double x0 = i + left;
    const double x1 = (i + 1) + left;
    // A line at half the fill's brightness, then the fill down to where it stops.
    glColor3f(static_cast<GLfloat>(0.5 * g), static_cast<GLfloat>(0.25 * g), 0.0f);
    quad(x0, top, x1, top + 1.0);
    glColor3f(static_cast<GLfloat>(g), static_cast<GLfloat>(0.5 * g), 0.0f);
    quad(x0, top + 1.0, x1, fillBottoms[static_cast<std::size_t>(i)]);
  }
  glEnd();
}

void drawHorizontalBar(double top, int colourType) {
  glBegin(GL_QUADS);
  for (int i = 0; i < kBarHeight; ++i) {
    const GLfloat s = static_cast<GLfloat>(barLineShade(i));
    switch (colourType) {
      case 1: glColor4f(s, 0.0f, 0.0f, 1.0f); break;
      case 2: glColor4f(s, s, s, 1.0f); break;
      case 3: glColor4f(0.0f, 0.0f, s, 1.0f); break;
      default: break;
    }
    quad(0.0, i + top, kWindowWidth, (i + top) + 1.0);
  }
  glEnd();
}

namespace {

void drawSlicesAndBars(double t, ColumnFill fill) {
  if (fill == ColumnFill::VisibleOnly) {
    const std::vector<StripFillBottoms> bottoms = columnFillBottoms(t);
    for (int slice = 0; slice < kColumnSliceCount; ++slice) {
      const int y = slice * kColumnSliceHeight;
      drawColumnSlice(y, columnSliceCentre(y, t), bottoms[static_cast<std::size_t>(slice)]);
    }
  } else {
    for (int y = 0; y < kWindowHeight; y += kColumnSliceHeight) {
      drawColumnSlice(y, columnSliceCentre(y, t));
    }
  }
  for (int bar = 0; bar < kBarCount; ++bar) {
    drawHorizontalBar(barTop(bar, t), bar + 1);
  }
}

}  // namespace

void drawBackdropAt(double t, ColumnFill fill) {
  beginScreenSpace(kWindowWidth, kWindowHeight);
  glDisable(GL_LIGHTING);
#ifdef __EMSCRIPTEN__
  {
    // The state stays as the first slice sets it: the page sends the whole backdrop as one draw.
    const per_vertex::Batch oneDraw;
    drawSlicesAndBars(t, fill);
  }
#else
  drawSlicesAndBars(t, fill);
#endif
  endScreenSpace();
}
