// SPDX-License-Identifier: MIT
#include "display.h"

#include "gl_test_context.h"
#include "gl_test_support.h"

#include <GL/glu.h>
#include <gtest/gtest.h>

#include <array>

namespace {

using Vec4 = std::array<GLfloat, 4>;

// Checks the fixed-function GL state that the display code sets up, mostly by reading it back with
// glGet calls rather than by drawing. The GlTest fixture has already set the projection, reset the
// render state and cleared the window, so a test either inspects that state as it stands or
// disturbs it first and then calls setupLighting() or resetRenderState() itself. The two readers
// prefill their results with -9 and -1, so a query that GL rejects leaves a value no test expects.
Vec4 light1(GLenum parameter) {
  Vec4 v{-9, -9, -9, -9};
  glGetLightfv(GL_LIGHT1, parameter, v.data());
  return v;
}

GLint integer(GLenum name) {
  GLint v = -1;
  glGetIntegerv(name, &v);
  return v;
}

using DisplayState = GlTest;

TEST_F(DisplayState, WindowHasTheRequestedBuffers) {
  GLint viewport[4];
  // GL fills x, y, width, height, so the size sits in elements 2 and 3.
  glGetIntegerv(GL_VIEWPORT, viewport);
  EXPECT_EQ(viewport[2], 640);
  EXPECT_EQ(viewport[3], 480);
  for (GLenum bits : {GL_RED_BITS, GL_GREEN_BITS, GL_BLUE_BITS}) {
    EXPECT_EQ(integer(bits), 8);
  }
  // A lower bound, since the platform may grant a deeper buffer than was asked for.
  EXPECT_GE(integer(GL_DEPTH_BITS), 24);
  GLboolean doubleBuffered = GL_FALSE;
  glGetBooleanv(GL_DOUBLEBUFFER, &doubleBuffered);
  EXPECT_TRUE(doubleBuffered);
}

TEST_F(DisplayState, ProjectionIsTheFixedPerspective) {
  glMatrixMode(GL_PROJECTION);
  // The reference matrix is built by GLU on the real projection stack, which gives it the same
  // storage precision as the matrix under test. The pop must come before the second read, or the
  // test would compare the reference with itself.
  glPushMatrix();
  glLoadIdentity();
  gluPerspective(45.0, 4.0 / 3.0, static_cast<double>(0.1f), 100.0);
  const auto expected = matrix(GL_PROJECTION_MATRIX);
  glPopMatrix();
  glMatrixMode(GL_MODELVIEW);
  const auto actual = matrix(GL_PROJECTION_MATRIX);
  for (int i = 0; i < 16; ++i) {
    EXPECT_FLOAT_EQ(actual[i], expected[i]) << "element " << i;
  }
  // The near plane is the single-precision 0.1: element 14 is -2 f n / (f - n).
  EXPECT_NEAR(actual[14], -2.0 * 100.0 * 0.10000000149011612 / (100.0 - 0.10000000149011612), 1e-6);
}

TEST_F(DisplayState, LightOneIsTheOnlyLightAtItsTableValues) {
  EXPECT_TRUE(glIsEnabled(GL_LIGHTING));
  EXPECT_TRUE(glIsEnabled(GL_LIGHT1));
  EXPECT_FALSE(glIsEnabled(GL_LIGHT0));
  EXPECT_EQ(light1(GL_AMBIENT), (Vec4{0.3f, 0.2f, 0.5f, 1.0f}));
  EXPECT_EQ(light1(GL_DIFFUSE), (Vec4{0.5f, 0.4f, 0.7f, 1.0f}));
  // Stored in eye coordinates: given under the identity, so at (0, 0, 2), a point light.
  EXPECT_EQ(light1(GL_POSITION), (Vec4{0.0f, 0.0f, 2.0f, 1.0f}));
  EXPECT_EQ(light1(GL_SPECULAR), (Vec4{0.0f, 0.0f, 0.0f, 1.0f}));  // untouched default
}

TEST_F(DisplayState, SetupLightingPlacesTheLightUnderTheCurrentModelview) {
  glLoadIdentity();
  glTranslatef(1.0f, -2.0f, 3.0f);
  // glLight transforms a position by the modelview current at the call: (0, 0, 2) moved by (1, -2,
  // 3) gives (1, -2, 5).
  setupLighting();
  EXPECT_EQ(light1(GL_POSITION), (Vec4{1.0f, -2.0f, 5.0f, 1.0f}));
}

TEST_F(DisplayState, SetupLightingRestoresTheShadingDefaults) {
  // Each value set here differs from the one asserted below, so an assertion holds only if
  // setupLighting() wrote that state itself.
  glDisable(GL_LIGHTING);
  glDisable(GL_LIGHT1);
  glEnable(GL_COLOR_MATERIAL);
  glColor4f(0.1f, 0.2f, 0.3f, 0.4f);
  glShadeModel(GL_FLAT);
  glClearDepth(0.25);
  glHint(GL_PERSPECTIVE_CORRECTION_HINT, GL_FASTEST);
  glAlphaFunc(GL_GREATER, 0.5f);
  glEnable(GL_BLEND);

  setupLighting();

  EXPECT_TRUE(glIsEnabled(GL_LIGHTING));
  EXPECT_TRUE(glIsEnabled(GL_LIGHT1));
  EXPECT_FALSE(glIsEnabled(GL_COLOR_MATERIAL));
  Vec4 colour{};
  glGetFloatv(GL_CURRENT_COLOR, colour.data());
  EXPECT_EQ(colour, (Vec4{1.0f, 1.0f, 1.0f, 1.0f}));
  EXPECT_EQ(integer(GL_SHADE_MODEL), GL_SMOOTH);
  GLdouble clearDepth = 0;
  glGetDoublev(GL_DEPTH_CLEAR_VALUE, &clearDepth);
  EXPECT_EQ(clearDepth, 1.0);
  EXPECT_EQ(integer(GL_PERSPECTIVE_CORRECTION_HINT), GL_NICEST);
  EXPECT_EQ(integer(GL_ALPHA_TEST_FUNC), GL_ALWAYS);
  GLfloat alphaRef = -1;
  glGetFloatv(GL_ALPHA_TEST_REF, &alphaRef);
  EXPECT_EQ(alphaRef, 0.0f);
  EXPECT_FALSE(glIsEnabled(GL_BLEND));
}

TEST_F(DisplayState, ResetRenderStateUndoesWhatADrawerLeft) {
  // Leaves every state checked below in the wrong position first, including a depth function that
  // would reject nearer fragments.
  glTranslatef(5.0f, 6.0f, 7.0f);
  glDisable(GL_DEPTH_TEST);
  glDepthFunc(GL_GREATER);
  glEnable(GL_CULL_FACE);
  glEnable(GL_BLEND);
  glEnable(GL_POLYGON_SMOOTH);

  resetRenderState();

  const Matrix identity{1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1};
  EXPECT_EQ(matrix(GL_MODELVIEW_MATRIX), identity);
  EXPECT_TRUE(glIsEnabled(GL_DEPTH_TEST));
  EXPECT_EQ(integer(GL_DEPTH_FUNC), GL_LEQUAL);
  EXPECT_FALSE(glIsEnabled(GL_CULL_FACE));
  EXPECT_FALSE(glIsEnabled(GL_BLEND));
  EXPECT_FALSE(glIsEnabled(GL_POLYGON_SMOOTH));
}

TEST_F(DisplayState, ClearGivesBlackWithTheDefaultClearColour) {
  const WindowImage image = readWindow();
  EXPECT_EQ(image.countColour(Rgb{0, 0, 0}), 640 * 480);
  // GL counts the base matrix, so a depth of 1 means nothing is left pushed.
  EXPECT_EQ(modelviewStackDepth(), 1);
  EXPECT_EQ(projectionStackDepth(), 1);
  EXPECT_EQ(currentMatrixMode(), static_cast<GLenum>(GL_MODELVIEW));
}

}  // namespace
