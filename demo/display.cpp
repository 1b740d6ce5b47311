// SPDX-License-Identifier: MIT
#include "display.h"

#include <GL/gl.h>
#include <GL/glu.h>
#include <SDL.h>

#include <cstdio>
#include <cstdlib>

namespace {

constexpr GLfloat kLightAmbient[] = {0.3f, 0.2f, 0.5f, 1.0f};
constexpr GLfloat kLightDiffuse[] = {0.5f, 0.4f, 0.7f, 1.0f};
constexpr GLfloat kLightPosition[] = {0.0f, 0.0f, 2.0f, 1.0f};

constexpr double kFieldOfView = 45.0;
constexpr double kAspect = 4.0 / 3.0;
constexpr double kNear = static_cast<double>(0.1f);
constexpr double kFar = 100.0;

#ifdef __EMSCRIPTEN__
// A page shows through a canvas's alpha wherever the show blends.
constexpr int kAlphaBits = 0;
#else
constexpr int kAlphaBits = 8;
#endif

[[noreturn]] void failToOpenWindow() {
  std::printf("Could not initialize SDL/OpenGL: %s\n", SDL_GetError());
  SDL_Quit();
  std::exit(1);
}

}  // namespace

void initDisplay() {
  // Only X11 gives SDL an OpenGL context here; without this, a missing display lets SDL fall
  // back to a text-terminal driver that paints escape codes over the output before failing.
  setenv("SDL_VIDEODRIVER", "x11", 0);
  // The attribute calls below crash when the video part failed to start, so stop here.
  if (SDL_Init(SDL_INIT_VIDEO) != 0) {
    failToOpenWindow();
  }
  SDL_GL_SetAttribute(SDL_GL_RED_SIZE, 8);
  SDL_GL_SetAttribute(SDL_GL_GREEN_SIZE, 8);
  SDL_GL_SetAttribute(SDL_GL_BLUE_SIZE, 8);
  SDL_GL_SetAttribute(SDL_GL_ALPHA_SIZE, kAlphaBits);
  SDL_GL_SetAttribute(SDL_GL_DEPTH_SIZE, 24);
  SDL_GL_SetAttribute(SDL_GL_DOUBLEBUFFER, 1);
#ifndef __EMSCRIPTEN__
  // Frames paced by the display where the driver offers it (a page is paced by the browser).
  SDL_GL_SetAttribute(SDL_GL_SWAP_CONTROL, 1);
#endif
  // The windowing library's own hiding is all the pointer needs on X11.
  SDL_ShowCursor(SDL_DISABLE);
  if (SDL_SetVideoMode(kWindowWidth, kWindowHeight, 0, SDL_OPENGL) == nullptr) {
    failToOpenWindow();
  }
}

void initProjection() {
  glShadeModel(GL_SMOOTH);
  glClearDepth(1.0);
  glHint(GL_PERSPECTIVE_CORRECTION_HINT, GL_NICEST);
  glMatrixMode(GL_PROJECTION);
  glLoadIdentity();
  gluPerspective(kFieldOfView, kAspect, kNear, kFar);
  glMatrixMode(GL_MODELVIEW);
  glLoadIdentity();
  setupLighting();
}

void resetRenderState() {
  glLoadIdentity();
  glEnable(GL_DEPTH_TEST);
  glDepthFunc(GL_LEQUAL);
  glDisable(GL_CULL_FACE);
  glDisable(GL_BLEND);
  glDisable(GL_POLYGON_SMOOTH);
}

void setupLighting() {
  glEnable(GL_LIGHT1);
  glEnable(GL_LIGHTING);
  glLightfv(GL_LIGHT1, GL_AMBIENT, kLightAmbient);
  glLightfv(GL_LIGHT1, GL_DIFFUSE, kLightDiffuse);
  glLightfv(GL_LIGHT1, GL_POSITION, kLightPosition);
  glDisable(GL_COLOR_MATERIAL);
  glColor4f(1.0f, 1.0f, 1.0f, 1.0f);
  glShadeModel(GL_SMOOTH);
  glClearDepth(1.0);
  glHint(GL_PERSPECTIVE_CORRECTION_HINT, GL_NICEST);
  glAlphaFunc(GL_ALWAYS, 0.0f);
  glDisable(GL_BLEND);
}
