// SPDX-License-Identifier: MIT
// The logo and the beat sprite: colour-keyed overlays on a 320 x 240 screen, y down.
#pragma once

#include <GL/gl.h>

// The full-window logo of data/tame.png; its top-left pixel at the window's top-left.
class LogoOverlay {
 public:
  LogoOverlay();
  void draw();

 private:
  GLuint texture_;
};

// A two-pose sprite of data/gabber.png standing on a black silhouette of itself.
class BeatSprite {
 public:
  BeatSprite();
  // Nonzero restPose draws the first pose, zero the second.
  void draw(int restPose);

 private:
  GLuint texture_;
};

// The texture columns (in 1/512 steps) of the sprite's pose window.
struct PoseWindow {
  int left;
  int right;
};
PoseWindow poseWindow(int restPose);
