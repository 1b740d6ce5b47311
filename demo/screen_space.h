// SPDX-License-Identifier: MIT
// Screen-space drawing shared by the backdrop, the overlays and the fade.
#pragma once

// Pushes both matrices and sets an orthographic view of width x height units with y
// pointing down, the modelview translated to z = -1. The projection stack is left selected.
void beginScreenSpace(double width, double height);

// Pops the projection matrix, then selects the modelview stack and pops it; the modelview
// stack stays selected.
void endScreenSpace();
