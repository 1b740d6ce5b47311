// SPDX-License-Identifier: MIT
#include "screen_space.h"

#include <GL/gl.h>

namespace {

constexpr double kFarPlane = 1000.0;

}  // namespace

void beginScreenSpace(double width, double height) {
  glMatrixMode(GL_MODELVIEW);
  glPushMatrix();
  glLoadIdentity();
  glTranslatef(0.0f, 0.0f, -1.0f);
  glMatrixMode(GL_PROJECTION);
  glPushMatrix();
  glLoadIdentity();
  glOrtho(0.0, width, height, 0.0, 0.0, kFarPlane);
}

void endScreenSpace() {
  glMatrixMode(GL_PROJECTION);  // harmless when still selected, safe when a drawer switched
  glPopMatrix();
  glMatrixMode(GL_MODELVIEW);
  glPopMatrix();
}
