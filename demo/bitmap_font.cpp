// SPDX-License-Identifier: MIT
#include "bitmap_font.h"

#include "texture.h"

#include <cstring>

namespace {

// Expands a grid description of a font atlas into one pixel rectangle per character, scales those
// to texture coordinates indexed by character code, and draws characters as textured quads.
// makeFont runs that path once for a font, and the BitmapFont constructor keeps the finished table
// beside the texture. Drawing then needs just two lookups and no grid arithmetic.
constexpr int kAtlasSize = 256;

// A font's atlas: glyphs in set order, row by row, each cell stepX x stepY apart.
struct FontGrid {
  const char *imagePath;
  const char *characterSet;
  int glyphsPerRow;
  int stepX, offsetX, width;
  int stepY, offsetY, height;
};

constexpr FontGrid kSmallGrid = {
    "data/font_12x12.png", "abcdefghijklmnopqrstuvwxyz0123456789?!.# ", 19, 13, 0, 12, 13, 0, 12};
// Looked up in the working directory itself, not in data/.
constexpr FontGrid kLargeGrid = {
    "font_14x16.png", "abcdefghijklmnopqrstuvwxyz-+23456789?!.# ", 12, 16, 23, 14, 18, 11, 17};

std::vector<GlyphRect> glyphsOf(const FontGrid &grid) {
  const int count = static_cast<int>(std::strlen(grid.characterSet));
  std::vector<GlyphRect> glyphs;
  glyphs.reserve(static_cast<size_t>(count));
  for (int i = 0; i < count; ++i) {
    // In the large grid '-' has index 26, giving column 2 and row 2: left is 16 * 2 + 23 = 55, top
    // 18 * 2 + 11 = 47, right 69 and bottom 64.
    const int col = i % grid.glyphsPerRow;
    const int row = i / grid.glyphsPerRow;
    const int left = grid.stepX * col + grid.offsetX;
    const int top = grid.stepY * row + grid.offsetY;
    glyphs.push_back(
        GlyphRect{static_cast<unsigned char>(grid.characterSet[i]), left, top + grid.height, left + grid.width, top});
  }
  return glyphs;
}

float ratio(int numerator, int denominator) {
  return static_cast<float>(static_cast<double>(numerator) / static_cast<double>(denominator));
}

BitmapFont makeFont(const FontGrid &grid) {
  const std::vector<GlyphRect> glyphs = glyphsOf(grid);
  return BitmapFont(grid.imagePath, static_cast<int>(glyphs.size()), glyphs.data(), kAtlasSize, kAtlasSize);
}

}  // namespace

GlyphTable buildGlyphTable(int glyphCount, const GlyphRect *glyphs, int atlasWidth, int atlasHeight) {
  GlyphTable table;
  for (int i = 0; i < glyphCount; ++i) {
    const GlyphRect &g = glyphs[i];
    // Tested before the cast, since a negative code would turn into a huge index past the 256
    // entries.
    if (g.character < 0 || g.character > 255) {
      continue;
    }
    const size_t c = static_cast<size_t>(g.character);
    // Pixel y is not flipped, so v grows down the atlas too and the lower corner has the larger v.
    table.lowerLeft[c] = TexCoord{ratio(g.left, atlasWidth), ratio(g.bottom, atlasHeight)};
    table.upperRight[c] = TexCoord{ratio(g.right, atlasWidth), ratio(g.top, atlasHeight)};
  }
  return table;
}

std::vector<GlyphRect> smallFontGlyphs() { return glyphsOf(kSmallGrid); }
std::vector<GlyphRect> largeFontGlyphs() { return glyphsOf(kLargeGrid); }

BitmapFont::BitmapFont(const char *imagePath, int glyphCount, const GlyphRect *glyphs, int atlasWidth, int atlasHeight)
    : texture_(loadTexture(imagePath)), table_(buildGlyphTable(glyphCount, glyphs, atlasWidth, atlasHeight)) {}

void BitmapFont::drawGlyph(const float position[3], char character) const {
  // A plain char may be signed; going through unsigned char keeps codes above 127 within 0..255.
  const size_t c = static_cast<unsigned char>(character);
  const TexCoord p = table_.lowerLeft[c];
  const TexCoord q = table_.upperRight[c];
  const float x = position[0], y = position[1], z = position[2];

  glEnable(GL_TEXTURE_2D);
  glBindTexture(GL_TEXTURE_2D, texture_);
  glDisable(GL_LIGHTING);
  glBegin(GL_QUADS);
  glTexCoord2f(p.u, p.v);
  glVertex3f(x - 0.5f, y - 0.5f, z);
  glTexCoord2f(q.u, p.v);
  glVertex3f(x + 0.5f, y - 0.5f, z);
  glTexCoord2f(q.u, q.v);
  glVertex3f(x + 0.5f, y + 0.5f, z);
  glTexCoord2f(p.u, q.v);
  glVertex3f(x - 0.5f, y + 0.5f, z);
  glEnd();
  glDisable(GL_TEXTURE_2D);
}

BitmapFont &smallFont() {
  // Built on the first call, not before main, and reused by later calls.
  static BitmapFont font = makeFont(kSmallGrid);
  return font;
}

BitmapFont &largeFont() {
  static BitmapFont font = makeFont(kLargeGrid);
  return font;
}
