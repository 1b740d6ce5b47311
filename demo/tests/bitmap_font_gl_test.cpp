// SPDX-License-Identifier: MIT
// Glyphs drawn from the small font's atlas in a real GL context, read back.
#include "bitmap_font.h"
#include "gl_test_context.h"
#include "gl_test_support.h"
#include "picture_fixtures.h"

#include <gtest/gtest.h>

#include <vector>

namespace {

constexpr int kAtlas = 256;
const Rgb kBackground{51, 102, 153};

Rgb atlasTexel(const std::vector<uint8_t> &atlas, int x, int y) {
  const size_t i = (static_cast<size_t>(y) * kAtlas + static_cast<size_t>(x)) * 3;
  return Rgb{atlas.at(i), atlas.at(i + 1), atlas.at(i + 2)};
}

class FontDrawing : public GlTest {
 protected:
  void SetUp() override {
    GlTest::SetUp();
    enterOverlayRoot();
    glClearColor(0.2f, 0.4f, 0.6f, 1.0f);
    glClear(GL_COLOR_BUFFER_BIT);
    glDisable(GL_DEPTH_TEST);
    // A y-up frame in window pixels; the glyph is scaled to a 120 x 120 square at (260, 180).
    glMatrixMode(GL_PROJECTION);
    glPushMatrix();
    glLoadIdentity();
    glOrtho(0, 640, 0, 480, -1, 1);
    glMatrixMode(GL_MODELVIEW);
    glLoadIdentity();
    glTranslatef(320.0f, 240.0f, 0.0f);
    glScalef(kSide, kSide, 1.0f);
  }
  void TearDown() override {
    glMatrixMode(GL_PROJECTION);
    glPopMatrix();
    glMatrixMode(GL_MODELVIEW);
    GlTest::TearDown();
  }

  static constexpr float kSide = 120.0f;
  static constexpr int kLeft = 260, kTop = 180;  // window pixels, rows top-down
  const float origin[3] = {0.0f, 0.0f, 0.0f};
};

// Upright in a y-up frame: the quad's top edge shows the cell's top row; one texel per 10 pixels.
TEST_F(FontDrawing, GlyphFillsAUnitQuadUpright) {
  smallFont().drawGlyph(origin, 'b');
  const WindowImage image = readWindow();
  const std::vector<uint8_t> atlas = overlayColours("data/font_12x12");
  int wrong = 0;
  for (int y = kTop - 4; y < kTop + 124; ++y) {
    for (int x = kLeft - 4; x < kLeft + 124; ++x) {
      const bool inside = x >= kLeft && x < kLeft + 120 && y >= kTop && y < kTop + 120;
      // 'b' is the second cell of the first row: atlas columns 13..24, rows 0..11.
      const Rgb expected = inside ? atlasTexel(atlas, 13 + (x - kLeft) / 10, (y - kTop) / 10) : kBackground;
      if (image.at(x, y) != expected && ++wrong <= 5) {
        ADD_FAILURE() << "pixel (" << x << ", " << y << ") is " << image.at(x, y) << ", expected " << expected;
      }
    }
  }
  EXPECT_EQ(wrong, 0);
}

// No glyph for upper case in the set: the whole quad takes the atlas's top-left texel.
TEST_F(FontDrawing, CharacterOutsideTheSetShowsTheTopLeftTexel) {
  smallFont().drawGlyph(origin, 'Q');
  const WindowImage image = readWindow();
  const Rgb topLeft = atlasTexel(overlayColours("data/font_12x12"), 0, 0);
  for (int y = kTop; y < kTop + 120; y += 7) {
    for (int x = kLeft; x < kLeft + 120; x += 7) {
      ASSERT_EQ(image.at(x, y), topLeft) << x << ", " << y;
    }
  }
  EXPECT_EQ(image.at(kLeft - 1, kTop), kBackground);
  EXPECT_EQ(image.at(kLeft + 120, kTop + 119), kBackground);
}

TEST_F(FontDrawing, LeavesTexturingAndLightingOffAndTheRestAsItWas) {
  glEnable(GL_LIGHTING);
  glEnable(GL_BLEND);
  glBlendFunc(GL_SRC_COLOR, GL_SRC_ALPHA);
  glColor4f(0.25f, 0.5f, 0.75f, 1.0f);
  const Matrix before = matrix(GL_MODELVIEW_MATRIX);
  const GLint depth = modelviewStackDepth();

  smallFont().drawGlyph(origin, 'a');

  EXPECT_TRUE(capabilities({GL_BLEND}, {GL_TEXTURE_2D, GL_LIGHTING, GL_DEPTH_TEST}));
  EXPECT_TRUE(blendFunction(GL_SRC_COLOR, GL_SRC_ALPHA));
  const Colour colour = currentColour();
  EXPECT_FLOAT_EQ(colour[0], 0.25f);
  EXPECT_FLOAT_EQ(colour[1], 0.5f);
  EXPECT_FLOAT_EQ(colour[2], 0.75f);
  EXPECT_EQ(matrix(GL_MODELVIEW_MATRIX), before);
  EXPECT_EQ(modelviewStackDepth(), depth);
  EXPECT_EQ(currentMatrixMode(), static_cast<GLenum>(GL_MODELVIEW));
}

TEST_F(FontDrawing, FontsAreBuiltOnceAndKept) {
  BitmapFont &small = smallFont();
  EXPECT_EQ(&smallFont(), &small);
  EXPECT_TRUE(glIsTexture(small.texture()));
  BitmapFont &large = largeFont();
  EXPECT_EQ(&largeFont(), &large);
  EXPECT_NE(&large, &small);
  EXPECT_NE(large.texture(), small.texture());
  EXPECT_EQ(large.glyphTable().lowerLeft['+'].u, 0.27734375f);
  EXPECT_EQ(small.glyphTable().lowerLeft['z'].u, 0.3046875f);
}

}  // namespace
