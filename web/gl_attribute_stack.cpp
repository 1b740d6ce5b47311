// SPDX-License-Identifier: MIT
// Emscripten's GL emulation has no attribute stack. The frame loop only brackets each pass with
// it, and every pass sets each state it draws with first (resetRenderState, setupLighting, each
// drawer's own), so nothing is carried from one pass to the next for the stack to undo.
#include <GL/gl.h>

extern "C" {

void glPushAttrib(GLbitfield /*mask*/) {}
void glPopAttrib(void) {}
}
