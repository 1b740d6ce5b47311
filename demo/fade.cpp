// SPDX-License-Identifier: MIT
#include "fade.h"

#include "demo_clock.h"
#include "display.h"
#include "screen_space.h"

#include <GL/gl.h>

namespace {

constexpr double kFullVolume = 255.0;
constexpr double kFadeThreshold = 18.5;
constexpr double kFadeRate = 0.2;
constexpr double kFadeDurationToQuit = 6.0;
constexpr double kFadeGrey = 0.0;

}  // namespace

double fadeLevel(double secondsSinceFadeStart) { return secondsSinceFadeStart * kFadeRate; }

int fadeVolume(double level) {
  double v = 1.0 - level;
  if (!(v > 0.0)) {
    v = 0.0;  // NaN falls here too: converting it to int would be undefined
  }
  if (v > 1.0) {
    v = 1.0;
  }
  return static_cast<int>(v * kFullVolume);  // truncated: level 0.5 gives 127
}

void drawFade(double level, double grey) {
  beginScreenSpace(kWindowWidth, kWindowHeight);
  glDisable(GL_LIGHTING);
  glEnable(GL_BLEND);
  glBlendFunc(GL_SRC_ALPHA, GL_ONE_MINUS_SRC_ALPHA);
  glDisable(GL_TEXTURE_2D);

  const GLfloat g = static_cast<GLfloat>(grey);
  glColor4f(g, g, g, static_cast<GLfloat>(level));
  glBegin(GL_QUADS);
  glVertex3f(0.0f, 0.0f, 0.0f);
  glVertex3f(static_cast<GLfloat>(kWindowWidth), 0.0f, 0.0f);
  glVertex3f(static_cast<GLfloat>(kWindowWidth), static_cast<GLfloat>(kWindowHeight), 0.0f);
  glVertex3f(0.0f, static_cast<GLfloat>(kWindowHeight), 0.0f);
  glEnd();

  endScreenSpace();
}

// The clock is read anew for each use, as the live show's tick count moves on meanwhile.
bool ClosingFade::draw() {
  if (!(clock_.seconds() > kFadeThreshold)) {
    return false;
  }
  if (!started_) {
    start_ = clock_.seconds();
    started_ = true;
  }
  const double level = fadeLevel(clock_.seconds() - start_);
  FMUSIC_SetMasterVolume(song_, fadeVolume(level));
  drawFade(level, kFadeGrey);
  return clock_.seconds() - start_ > kFadeDurationToQuit;
}
