// SPDX-License-Identifier: MIT
// Included before every demo source in the web build. Emscripten's immediate-mode emulation
// writes each colour and texture coordinate given between glBegin and glEnd into the vertex
// stream as it comes: one set once for several vertices, or before glBegin, comes out wrong.
// Here every vertex is sent with exactly one of each, GL's current values as the drawing code
// set them, so that code stays as it is.
#pragma once

#ifdef __cplusplus
#include <GL/gl.h>

namespace per_vertex {

// GL's current colour and texture coordinate, as last set through the calls below; a copy of
// the state GL keeps itself, in the one place the emulation needs it.
inline GLfloat currentColor[4] = {1.0f, 1.0f, 1.0f, 1.0f};
inline GLfloat currentTexCoord[2] = {0.0f, 0.0f};
inline bool betweenBeginAndEnd = false;

inline void begin(GLenum mode) {
  betweenBeginAndEnd = true;
  glBegin(mode);
}
inline void end() {
  glEnd();
  betweenBeginAndEnd = false;
}

inline void color4f(GLfloat red, GLfloat green, GLfloat blue, GLfloat alpha) {
  currentColor[0] = red;
  currentColor[1] = green;
  currentColor[2] = blue;
  currentColor[3] = alpha;
  if (!betweenBeginAndEnd) {
    glColor4f(red, green, blue, alpha);
  }
}
inline void color3f(GLfloat red, GLfloat green, GLfloat blue) { color4f(red, green, blue, 1.0f); }
inline void color4fv(const GLfloat *rgba) { color4f(rgba[0], rgba[1], rgba[2], rgba[3]); }
inline void texCoord2f(GLfloat s, GLfloat t) {
  currentTexCoord[0] = s;
  currentTexCoord[1] = t;
  if (!betweenBeginAndEnd) {
    glTexCoord2f(s, t);
  }
}
inline void vertex3f(GLfloat x, GLfloat y, GLfloat z) {
  glColor4f(currentColor[0], currentColor[1], currentColor[2], currentColor[3]);
  glTexCoord2f(currentTexCoord[0], currentTexCoord[1]);
  glVertex3f(x, y, z);
}
inline void vertex2f(GLfloat x, GLfloat y) { vertex3f(x, y, 0.0f); }

}  // namespace per_vertex

#define glBegin per_vertex::begin
#define glEnd per_vertex::end
#define glColor3f per_vertex::color3f
#define glColor4f per_vertex::color4f
#define glColor4fv per_vertex::color4fv
#define glTexCoord2f per_vertex::texCoord2f
#define glVertex2f per_vertex::vertex2f
#define glVertex3f per_vertex::vertex3f
#endif
