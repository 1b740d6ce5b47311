// SPDX-License-Identifier: MIT
// GL tests of the drawers: matrix read-back and the checks of the state a draw leaves behind.
#pragma once

#include <GL/gl.h>
#include <gtest/gtest.h>

#include <array>
#include <initializer_list>

using Matrix = std::array<GLdouble, 16>;
using Colour = std::array<GLfloat, 4>;

// The top of one stack: GL_MODELVIEW_MATRIX or GL_PROJECTION_MATRIX.
Matrix matrix(GLenum which);
Colour currentColour();

// Both stacks' tops and depths, read before a draw.
struct MatrixStacks {
  Matrix modelview;
  Matrix projection;
  GLint modelviewDepth;
  GLint projectionDepth;
};
MatrixStacks readMatrixStacks();

// The modelview stack selected and both stacks as they were; a failure names each difference.
testing::AssertionResult stacksRestored(const MatrixStacks &before);
// Each capability of `on` enabled, each of `off` disabled; a failure names the wrong ones.
testing::AssertionResult capabilities(std::initializer_list<GLenum> on, std::initializer_list<GLenum> off);
testing::AssertionResult blendFunction(GLenum source, GLenum destination);
