// SPDX-License-Identifier: MIT
#include "logo_overlay.h"

#include "screen_space.h"
#include "texture.h"

namespace {

constexpr double kScreenWidth = 320.0;
constexpr double kScreenHeight = 240.0;
// The quad is larger than the 320 x 240 screen, so only the picture's top-left 320 x 240 units
// show.
constexpr float kLogoSize = 512.0f;

constexpr double kSpriteAtlas = 512.0;
// Both windows are 64 columns wide (175 - 111, 240 - 176) and the rows span 72 (143 - 71),
// matching kPoseWidth and kPoseHeight, so one texel covers one screen unit. Change them together.
constexpr PoseWindow kRestPose = {111, 175};
constexpr PoseWindow kBeatPose = {176, 240};
constexpr int kPoseTop = 71;
constexpr int kPoseBottom = 143;
constexpr float kPoseWidth = 64.0f;
constexpr float kPoseHeight = 72.0f;
constexpr float kShadowX = 10.0f;
constexpr float kShadowY = 172.0f;
// The sprite stands up and to the left of its shadow.
constexpr float kSpriteOffset = -3.0f;

// The divisor is a double, so the fraction survives: 111 gives about 0.217, where integer division
// would give 0.
float atlasCoordinate(int texel) { return static_cast<float>(texel / kSpriteAtlas); }

// Black texels (alpha 255) keep the picture; every other texel replaces it.
void beginOverlay(GLuint texture) {
  glDisable(GL_LIGHTING);
  beginScreenSpace(kScreenWidth, kScreenHeight);
  glEnable(GL_TEXTURE_2D);
  glBindTexture(GL_TEXTURE_2D, texture);
  glEnable(GL_BLEND);
  glBlendFunc(GL_ONE, GL_SRC_ALPHA);
  glDisable(GL_DEPTH_TEST);
  glColor4f(1.0f, 1.0f, 1.0f, 1.0f);
}

void endOverlay() {
  glDisable(GL_TEXTURE_2D);
  endScreenSpace();
  glColor3f(1.0f, 1.0f, 1.0f);
  glEnable(GL_LIGHTING);
}

// Emits vertices only, so the caller must have glBegin(GL_QUADS) open.
void poseQuad(float x, float y, float uL, float uR, float vT, float vB) {
  glTexCoord2f(uL, vT);
  glVertex2f(x, y);
  glTexCoord2f(uR, vT);
  glVertex2f(x + kPoseWidth, y);
  glTexCoord2f(uR, vB);
  glVertex2f(x + kPoseWidth, y + kPoseHeight);
  glTexCoord2f(uL, vB);
  glVertex2f(x, y + kPoseHeight);
}

}  // namespace

PoseWindow poseWindow(int restPose) { return restPose != 0 ? kRestPose : kBeatPose; }

LogoOverlay::LogoOverlay() : texture_(loadTexture("data/tame.png")) {}

void LogoOverlay::draw() {
  beginOverlay(texture_);
  glBegin(GL_QUADS);
  glTexCoord2f(0.0f, 0.0f);
  glVertex3f(0.0f, 0.0f, 0.0f);
  glTexCoord2f(1.0f, 0.0f);
  glVertex3f(kLogoSize, 0.0f, 0.0f);
  glTexCoord2f(1.0f, 1.0f);
  glVertex3f(kLogoSize, kLogoSize, 0.0f);
  glTexCoord2f(0.0f, 1.0f);
  glVertex3f(0.0f, kLogoSize, 0.0f);
  glEnd();
  endOverlay();
}

BeatSprite::BeatSprite() : texture_(loadTexture("data/gabber.png")) {}

void BeatSprite::draw(int restPose) {
  const PoseWindow pose = poseWindow(restPose);
  const float uL = atlasCoordinate(pose.left);
  const float uR = atlasCoordinate(pose.right);
  const float vT = atlasCoordinate(kPoseTop);
  const float vB = atlasCoordinate(kPoseBottom);

  beginOverlay(texture_);
  glBegin(GL_QUADS);
  // Black darkens the visible texels to a silhouette; glColor3f also sets alpha to 1, so the keyed
  // texels still keep what lies behind them.
  glColor3f(0.0f, 0.0f, 0.0f);
  poseQuad(kShadowX, kShadowY, uL, uR, vT, vB);
  glColor4f(1.0f, 1.0f, 1.0f, 1.0f);
  // With the depth test off the later quad covers the earlier, so the sprite must follow its
  // shadow. It lands at (7, 169).
  poseQuad(kShadowX + kSpriteOffset, kShadowY + kSpriteOffset, uL, uR, vT, vB);
  glEnd();
  endOverlay();
}
