// SPDX-License-Identifier: MIT
#include "gl_test_support.h"

#include "gl_test_context.h"

#include <ostream>
#include <sstream>
#include <string>

namespace {

// Names for the values the tests ask about, so that a failure reads like the test.
struct NamedValue {
  GLenum value;
  const char *name;
};

// Searched from the front, first match wins; a value not listed here prints in hexadecimal.
constexpr NamedValue kNames[] = {
    {GL_LIGHTING, "GL_LIGHTING"},
    {GL_BLEND, "GL_BLEND"},
    {GL_DEPTH_TEST, "GL_DEPTH_TEST"},
    {GL_TEXTURE_2D, "GL_TEXTURE_2D"},
    {GL_ZERO, "GL_ZERO"},
    {GL_ONE, "GL_ONE"},
    {GL_SRC_COLOR, "GL_SRC_COLOR"},
    {GL_SRC_ALPHA, "GL_SRC_ALPHA"},
    {GL_ONE_MINUS_SRC_ALPHA, "GL_ONE_MINUS_SRC_ALPHA"},
    {GL_MODELVIEW, "GL_MODELVIEW"},
    {GL_PROJECTION, "GL_PROJECTION"},
};

// GLenum is a plain unsigned integer, so streaming it directly would print a decimal number; this
// wrapper selects the operator below.
struct Named {
  GLenum value;
};

std::ostream &operator<<(std::ostream &out, Named n) {
  for (const NamedValue &known : kNames) {
    if (known.value == n.value) {
      return out << known.name;
    }
  }
  // std::hex stays in force on a stream, so std::dec is set again for whatever the caller prints
  // next.
  return out << "0x" << std::hex << n.value << std::dec;
}

std::string text(const Matrix &m) {
  std::ostringstream out;
  out << "{";
  for (size_t i = 0; i < m.size(); ++i) {
    out << (i ? ", " : "") << m[i];
  }
  out << "}";
  return out.str();
}

GLint integer(GLenum name) {
  GLint v = -1;
  glGetIntegerv(name, &v);
  return v;
}

}  // namespace

Matrix matrix(GLenum which) {
  Matrix m{};
  glGetDoublev(which, m.data());
  return m;
}

Colour currentColour() {
  Colour c{};
  glGetFloatv(GL_CURRENT_COLOR, c.data());
  return c;
}

MatrixStacks readMatrixStacks() {
  // Takes only the top matrix of each stack; a change to a matrix further down goes unnoticed
  // unless the depth changes too.
  return MatrixStacks{matrix(GL_MODELVIEW_MATRIX), matrix(GL_PROJECTION_MATRIX), modelviewStackDepth(),
                      projectionStackDepth()};
}

// Starts as a success and turns into a failure at the first difference. Later differences are
// appended, so one run reports them all.
testing::AssertionResult stacksRestored(const MatrixStacks &before) {
  const MatrixStacks now = readMatrixStacks();
  testing::AssertionResult result = testing::AssertionSuccess();
  // The explicit reference return type matters: a deduced type would be a copy, and the details
  // streamed by the callers would be lost.
  const auto differs = [&](const char *what) -> testing::AssertionResult & {
    // Only the first difference replaces the result; replacing it again would wipe the text
    // gathered so far.
    if (result) {
      result = testing::AssertionFailure();
    }
    return result << "\n  " << what << ": ";
  };
  // The mode is not part of the snapshot: GL_MODELVIEW is required whatever was selected before
  // the draw.
  if (currentMatrixMode() != GL_MODELVIEW) {
    differs("matrix mode") << Named{currentMatrixMode()};
  }
  // Compared exactly. A push and pop pair brings back identical values, whereas undoing a
  // transform with its inverse may leave rounding errors and fail here.
  if (now.modelview != before.modelview) {
    differs("modelview matrix") << text(now.modelview) << ", was " << text(before.modelview);
  }
  if (now.projection != before.projection) {
    differs("projection matrix") << text(now.projection) << ", was " << text(before.projection);
  }
  if (now.modelviewDepth != before.modelviewDepth) {
    differs("modelview stack depth") << now.modelviewDepth << ", was " << before.modelviewDepth;
  }
  if (now.projectionDepth != before.projectionDepth) {
    differs("projection stack depth") << now.projectionDepth << ", was " << before.projectionDepth;
  }
  return result;
}

// An empty list checks nothing for its side, and capabilities in neither list are not looked at.
testing::AssertionResult capabilities(std::initializer_list<GLenum> on, std::initializer_list<GLenum> off) {
  testing::AssertionResult result = testing::AssertionSuccess();
  const auto wrong = [&](GLenum capability, const char *state) {
    if (result) {
      result = testing::AssertionFailure();
    }
    result << "\n  " << Named{capability} << " is " << state;
  };
  for (GLenum capability : on) {
    if (!glIsEnabled(capability)) {
      wrong(capability, "off");
    }
  }
  for (GLenum capability : off) {
    if (glIsEnabled(capability)) {
      wrong(capability, "on");
    }
  }
  return result;
}

testing::AssertionResult blendFunction(GLenum source, GLenum destination) {
  // glGetIntegerv() yields signed values, so both are cast to match the GLenum arguments and to
  // print by name.
  const auto src = static_cast<GLenum>(integer(GL_BLEND_SRC)), dst = static_cast<GLenum>(integer(GL_BLEND_DST));
  if (src == source && dst == destination) {
    return testing::AssertionSuccess();
  }
  return testing::AssertionFailure() << "blend function (" << Named{src} << ", " << Named{dst} << "), expected ("
                                     << Named{source} << ", " << Named{destination} << ")";
}
