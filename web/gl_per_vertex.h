// SPDX-License-Identifier: MIT
// Included before every demo source in the web build. Emscripten's immediate-mode emulation
// writes each colour and texture coordinate given between glBegin and glEnd into the vertex
// stream as it comes: one set once for several vertices, or before glBegin, comes out wrong.
// Here every vertex is sent with exactly one of each, GL's current values as the drawing code
// set them, so that code stays as it is.
#pragma once

#ifdef __cplusplus
#include <GL/gl.h>

#include <algorithm>
#include <vector>

namespace per_vertex {

// GL's current colour and texture coordinate, as last set through the calls below; a copy of
// the state GL keeps itself, in the one place the emulation needs it.
inline GLfloat currentColor[4] = {1.0f, 1.0f, 1.0f, 1.0f};
inline GLfloat currentTexCoord[2] = {0.0f, 0.0f};
inline bool betweenBeginAndEnd = false;

// Within a Batch, quads go into one client-side array, drawn with one call at the batch's end.
inline bool batching = false;
struct BatchedVertex {
  GLfloat position[3];
  GLubyte colour[4];
  GLfloat texCoord[2];
};
inline std::vector<BatchedVertex> batched;

// A colour channel as the emulation's glColor4f stores it: clamped, scaled and truncated to a byte.
inline GLubyte colourByte(GLfloat channel) {
  return static_cast<GLubyte>(std::clamp(static_cast<double>(channel), 0.0, 1.0) * 255.0);
}

inline void begin(GLenum mode) {
  betweenBeginAndEnd = true;
  if (!batching) {
    glBegin(mode);
  }
}
inline void end() {
  if (!batching) {
    glEnd();
  }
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
  if (batching) {
    batched.push_back(BatchedVertex{{x, y, z},
                                    {colourByte(currentColor[0]), colourByte(currentColor[1]),
                                     colourByte(currentColor[2]), colourByte(currentColor[3])},
                                    {currentTexCoord[0], currentTexCoord[1]}});
    return;
  }
  glColor4f(currentColor[0], currentColor[1], currentColor[2], currentColor[3]);
  glTexCoord2f(currentTexCoord[0], currentTexCoord[1]);
  glVertex3f(x, y, z);
}
inline void vertex2f(GLfloat x, GLfloat y) { vertex3f(x, y, 0.0f); }

// For a run of GL_QUADS (no other mode) between which GL's state does not change: the emulation turns every
// glBegin/glEnd into a draw call of its own and every vertex into calls into JavaScript; here the
// run costs one upload and one draw. What the run draws, and in what order, stays the same.
class Batch {
 public:
  Batch() { batching = true; }
  ~Batch() {
    batching = false;
    if (batched.empty()) {
      return;
    }
    // One interleaved array, as the emulation's fast path wants; colours as bytes, as it keeps them.
    constexpr GLsizei stride = sizeof(BatchedVertex);
    glEnableClientState(GL_VERTEX_ARRAY);
    glEnableClientState(GL_COLOR_ARRAY);
    glEnableClientState(GL_TEXTURE_COORD_ARRAY);
    glVertexPointer(3, GL_FLOAT, stride, batched.front().position);
    glColorPointer(4, GL_UNSIGNED_BYTE, stride, batched.front().colour);
    glTexCoordPointer(2, GL_FLOAT, stride, batched.front().texCoord);
    glDrawArrays(GL_QUADS, 0, static_cast<GLsizei>(batched.size()));
    glDisableClientState(GL_TEXTURE_COORD_ARRAY);
    glDisableClientState(GL_COLOR_ARRAY);
    glDisableClientState(GL_VERTEX_ARRAY);
    batched.clear();
    // GL's current values as immediate mode would have left them.
    glColor4f(currentColor[0], currentColor[1], currentColor[2], currentColor[3]);
    glTexCoord2f(currentTexCoord[0], currentTexCoord[1]);
  }
  Batch(const Batch &) = delete;
  Batch &operator=(const Batch &) = delete;
};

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
