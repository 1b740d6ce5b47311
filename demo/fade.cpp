#include "fade.h"

#include "display.h"
#include "music.h"
#include "screen_space.h"

#include <GL/gl.h>

namespace {

constexpr double kFullVolume = 255.0;

}  // namespace

int fadeVolume(double level) {
  double v = 1.0 - level;
  if (!(v > 0.0)) v = 0.0;  // NaN falls here too: converting it to int would be undefined
  if (v > 1.0) v = 1.0;
  return static_cast<int>(v * kFullVolume);  // truncated: level 0.5 gives 127
}

void drawFade(double level, double grey) {
  FMUSIC_SetMasterVolume(musicModule, fadeVolume(level));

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
