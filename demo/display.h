// SPDX-License-Identifier: MIT
// The presentation's window, its fixed projection and the render state every pass starts from.
#pragma once

// Opens the 640x480 OpenGL window; prints the reason and exits 1 when it cannot.
void initDisplay();
void initProjection();
void resetRenderState();
void setupLighting();

constexpr int kWindowWidth = 640;
constexpr int kWindowHeight = 480;
