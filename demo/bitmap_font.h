// SPDX-License-Identifier: MIT
// Bitmap fonts: glyphs drawn as unit quads from a grid atlas texture.
#pragma once

#include <GL/gl.h>

#include <array>
#include <vector>

// One glyph's cell in atlas pixels, y growing downward (bottom > top).
struct GlyphRect {
  int character;
  int left;
  int bottom;
  int right;
  int top;
};

struct TexCoord {
  float u;
  float v;
};

// Texture coordinates by character code; characters without a glyph stay (0, 0).
struct GlyphTable {
  std::array<TexCoord, 256> lowerLeft{};
  std::array<TexCoord, 256> upperRight{};
};

// A character listed twice keeps its last glyph; codes outside 0..255 are ignored.
GlyphTable buildGlyphTable(int glyphCount, const GlyphRect *glyphs, int atlasWidth, int atlasHeight);

// The cells of the two fonts' atlases, one per character of the font's set, in set order.
std::vector<GlyphRect> smallFontGlyphs();
std::vector<GlyphRect> largeFontGlyphs();

class BitmapFont {
 public:
  // Loads the atlas through loadTexture: a missing image ends the program there.
  BitmapFont(const char *imagePath, int glyphCount, const GlyphRect *glyphs, int atlasWidth, int atlasHeight);

  // A unit quad centred on position, upright when y points up. Leaves texturing and lighting off;
  // colour, blending, depth test and matrices are the caller's.
  void drawGlyph(const float position[3], char character) const;

  GLuint texture() const { return texture_; }
  const GlyphTable &glyphTable() const { return table_; }

 private:
  GLuint texture_;
  GlyphTable table_;
};

// The process-wide fonts, built on first use.
BitmapFont &smallFont();
BitmapFont &largeFont();
