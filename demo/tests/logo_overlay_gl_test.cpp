// SPDX-License-Identifier: MIT
// The logo and the beat sprite drawn over a known picture, the whole window read back.
#include "display.h"
#include "gl_test_context.h"
#include "gl_test_support.h"
#include "logo_overlay.h"
#include "picture_fixtures.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <functional>
#include <ostream>
#include <vector>

namespace {

constexpr int kImage = 512;
const Rgb kBackground{51, 102, 153};
const Rgb kBlack{0, 0, 0};

struct Picture {
  std::vector<uint8_t> rgb;
  Rgb at(int x, int y) const {
    const size_t i = (static_cast<size_t>(y) * kImage + static_cast<size_t>(x)) * 3;
    return Rgb{rgb.at(i), rgb.at(i + 1), rgb.at(i + 2)};
  }
};

bool keyed(const Rgb &c) { return c == kBlack; }

// Compares every window pixel with the model; reports the first few differences.
void expectWindow(const std::function<Rgb(int, int)> &expected) {
  const WindowImage image = readWindow();
  int wrong = 0;
  for (int y = 0; y < 480; ++y) {
    for (int x = 0; x < 640; ++x) {
      const Rgb want = expected(x, y);
      if (!nearRgb(image.at(x, y), want, 1) && ++wrong <= 5) {
        ADD_FAILURE() << "pixel (" << x << ", " << y << ") is " << image.at(x, y) << ", expected " << want;
      }
    }
  }
  EXPECT_EQ(wrong, 0) << "pixels differing from the model";
}

class OverlayDrawing : public GlTest {
 protected:
  void SetUp() override {
    GlTest::SetUp();
    enterOverlayRoot();
    glClearColor(0.2f, 0.4f, 0.6f, 1.0f);
    glClear(GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT);
    // The frame loop's state for its first overlay: lights set again, render state reset.
    setupLighting();
    resetRenderState();
  }
};

// One texel per 2 x 2 pixels, top-left texel at the window's top-left; black texels keyed out,
// near-black (1, 1, 1) drawn.
TEST_F(OverlayDrawing, LogoCoversTheWindowFromItsTopLeftTexel) {
  LogoOverlay logo;
  const Picture picture{overlayColours("data/tame")};
  logo.draw();
  expectWindow([&](int x, int y) {
    const Rgb t = picture.at(x / 2, y / 2);
    return keyed(t) ? kBackground : t;
  });
}

struct PoseCase {
  int restPose;
  int firstColumn;
};

std::ostream &operator<<(std::ostream &out, const PoseCase &c) {
  return out << "restPose " << c.restPose << " (columns from " << c.firstColumn << ")";
}

class SpritePose : public OverlayDrawing, public testing::WithParamInterface<PoseCase> {};

// The shadow quad covers window x 20..147, y 344..479; the sprite 6 pixels up and left of it.
TEST_P(SpritePose, StandsOnItsShadow) {
  BeatSprite sprite;
  const Picture picture{overlayColours("data/gabber")};
  const int column = GetParam().firstColumn;
  sprite.draw(GetParam().restPose);
  expectWindow([&](int x, int y) {
    const int ux = x / 2, uy = y / 2;  // screen units
    Rgb c = kBackground;
    if (ux >= 10 && ux < 74 && uy >= 172 && uy < 244 && !keyed(picture.at(column + ux - 10, 71 + uy - 172))) {
      c = kBlack;
    }
    if (ux >= 7 && ux < 71 && uy >= 169 && uy < 241) {
      const Rgb t = picture.at(column + ux - 7, 71 + uy - 169);
      if (!keyed(t)) {
        c = t;
      }
    }
    return c;
  });
}

INSTANTIATE_TEST_SUITE_P(Poses, SpritePose,
                         testing::Values(PoseCase{1, 111}, PoseCase{0, 176}, PoseCase{7, 111}, PoseCase{-1, 111}),
                         [](const testing::TestParamInfo<PoseCase> &info) {
                           return "restPose" + std::string(info.param.restPose < 0 ? "Minus" : "") +
                                  std::to_string(std::abs(info.param.restPose));
                         });

TEST(PoseWindow, ColumnsOfThePoses) {
  EXPECT_EQ(poseWindow(1).left, 111);
  EXPECT_EQ(poseWindow(1).right, 175);
  EXPECT_EQ(poseWindow(0).left, 176);
  EXPECT_EQ(poseWindow(0).right, 240);
  EXPECT_EQ(poseWindow(-5).left, 111);
}

// Both overlays leave blending on (ONE, SRC_ALPHA), depth test and texturing off, lighting on,
// colour white, and both matrix stacks as they found them with the modelview selected.
TEST_F(OverlayDrawing, StateAfterEachDraw) {
  LogoOverlay logo;
  BeatSprite sprite;
  const std::function<void()> draws[] = {[&] { logo.draw(); }, [&] { sprite.draw(1); }, [&] { sprite.draw(0); }};
  for (const auto &draw : draws) {
    glDisable(GL_LIGHTING);
    glDisable(GL_BLEND);
    glEnable(GL_DEPTH_TEST);
    glColor4f(0.1f, 0.2f, 0.3f, 0.4f);
    glTranslatef(1.0f, 2.0f, 3.0f);
    const MatrixStacks stacks = readMatrixStacks();

    draw();

    EXPECT_TRUE(stacksRestored(stacks));
    EXPECT_TRUE(capabilities({GL_LIGHTING, GL_BLEND}, {GL_DEPTH_TEST, GL_TEXTURE_2D}));
    EXPECT_TRUE(blendFunction(GL_ONE, GL_SRC_ALPHA));
    EXPECT_EQ(currentColour(), (Colour{1, 1, 1, 1}));
  }
}

}  // namespace
