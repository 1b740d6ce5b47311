// SPDX-License-Identifier: MIT
// The fonts' glyph cells and texture-coordinate tables, without a display.
#include "bitmap_font.h"

#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

namespace {

// Checks the way from a character to its texture coordinates in two stages. The glyph lists of
// both fonts are compared with their character sets and with chosen cells in atlas pixels; then
// buildGlyphTable turns such lists into coordinates indexed by character code, checked on the real
// fonts and on small made-up lists that bring out rounding, duplicates and codes out of range.
const char kSmallSet[] = "abcdefghijklmnopqrstuvwxyz0123456789?!.# ";
// Differs from the small set in two places: '-' and '+' stand where '0' and '1' would, so the
// large font has no glyph for those digits.
const char kLargeSet[] = "abcdefghijklmnopqrstuvwxyz-+23456789?!.# ";

// The result points into `glyphs`, so the caller must keep that vector alive while using it; null
// when the character has no glyph. The cast keeps a char above 127 from comparing as a negative
// number.
const GlyphRect *find(const std::vector<GlyphRect> &glyphs, char c) {
  for (const GlyphRect &g : glyphs) {
    if (g.character == static_cast<unsigned char>(c)) {
      return &g;
    }
  }
  return nullptr;
}

TEST(FontGlyphs, OnePerCharacterOfTheSetInSetOrder) {
  for (auto [glyphs, set] : {std::pair{smallFontGlyphs(), kSmallSet}, {largeFontGlyphs(), kLargeSet}}) {
    // Stops the test on a wrong count, since the loop below indexes `set` by the glyphs' positions
    // and must not run past its end.
    ASSERT_EQ(glyphs.size(), 41u);
    for (size_t i = 0; i < glyphs.size(); ++i) {
      EXPECT_EQ(glyphs[i].character, set[i]) << i;
    }
  }
}

struct CellCase {
  bool large;
  char character;
  // Rows count downwards, so bottom is greater than top. Small cells are 12 pixels square and 13
  // apart, 19 to a row: 'z' is at index 25, the seventh of the second row, so its left is 6 x 13 =
  // 78 and its top 13.
  GlyphRect cell;  // character, left, bottom, right, top
};

class FontCells : public testing::TestWithParam<CellCase> {};

TEST_P(FontCells, FollowTheGrid) {
  const CellCase &c = GetParam();
  const std::vector<GlyphRect> glyphs = c.large ? largeFontGlyphs() : smallFontGlyphs();
  const GlyphRect *g = find(glyphs, c.character);
  ASSERT_NE(g, nullptr);
  EXPECT_EQ(g->left, c.cell.left);
  EXPECT_EQ(g->bottom, c.cell.bottom);
  EXPECT_EQ(g->right, c.cell.right);
  EXPECT_EQ(g->top, c.cell.top);
}

INSTANTIATE_TEST_SUITE_P(
    Cells, FontCells,
    testing::Values(CellCase{false, 'a', {'a', 0, 12, 12, 0}},
                    CellCase{false, 's', {'s', 234, 12, 246, 0}},  // last of the first row
                    CellCase{false, 't', {'t', 0, 25, 12, 13}},    // first of the second row
                    CellCase{false, 'z', {'z', 78, 25, 90, 13}}, CellCase{false, '#', {'#', 13, 38, 25, 26}},
                    CellCase{false, ' ', {' ', 26, 38, 38, 26}}, CellCase{true, 'a', {'a', 23, 28, 37, 11}},
                    CellCase{true, '+', {'+', 71, 64, 85, 47}}, CellCase{true, ' ', {' ', 87, 82, 101, 65}}));

struct CoordCase {
  bool large;
  char character;
  TexCoord lowerLeft;
  TexCoord upperRight;
};

class GlyphCoordinates : public testing::TestWithParam<CoordCase> {};

// lowerLeft comes from the cell's left and bottom, upperRight from its right and top. For the
// small 'z' that is 78 / 256 = 0.3046875 and 25 / 256 = 0.09765625. Division by 256 is exact in a
// float, so exact comparison is sound.
TEST_P(GlyphCoordinates, AreTheCellOverTheAtlas) {
  const CoordCase &c = GetParam();
  const std::vector<GlyphRect> glyphs = c.large ? largeFontGlyphs() : smallFontGlyphs();
  const GlyphTable table = buildGlyphTable(static_cast<int>(glyphs.size()), glyphs.data(), 256, 256);
  // Where char is signed, '\xE9' is negative; the cast makes it index 233 instead of one before
  // the table.
  const unsigned char code = static_cast<unsigned char>(c.character);
  EXPECT_EQ(table.lowerLeft[code].u, c.lowerLeft.u);
  EXPECT_EQ(table.lowerLeft[code].v, c.lowerLeft.v);
  EXPECT_EQ(table.upperRight[code].u, c.upperRight.u);
  EXPECT_EQ(table.upperRight[code].v, c.upperRight.v);
}

INSTANTIATE_TEST_SUITE_P(Tables, GlyphCoordinates,
                         testing::Values(CoordCase{false, 'a', {0.0f, 0.046875f}, {0.046875f, 0.0f}},
                                         CoordCase{false, 'z', {0.3046875f, 0.09765625f}, {0.3515625f, 0.05078125f}},
                                         CoordCase{false, '#', {0.05078125f, 0.1484375f}, {0.09765625f, 0.1015625f}},
                                         CoordCase{false, ' ', {26 / 256.0f, 38 / 256.0f}, {38 / 256.0f, 26 / 256.0f}},
                                         CoordCase{true, 'a', {0.08984375f, 0.109375f}, {0.14453125f, 0.04296875f}},
                                         CoordCase{true, '+', {0.27734375f, 0.25f}, {0.33203125f, 0.18359375f}},
                                         CoordCase{true, ' ', {87 / 256.0f, 82 / 256.0f}, {101 / 256.0f, 65 / 256.0f}},
                                         // Not in the set: the atlas's top-left corner.
                                         CoordCase{false, 'A', {0, 0}, {0, 0}}, CoordCase{true, '0', {0, 0}, {0, 0}},
                                         CoordCase{true, '1', {0, 0}, {0, 0}}, CoordCase{true, 'Z', {0, 0}, {0, 0}},
                                         CoordCase{false, '+', {0, 0}, {0, 0}}, CoordCase{false, '_', {0, 0}, {0, 0}},
                                         CoordCase{false, '\xE9', {0, 0}, {0, 0}}));

// Sides of 3 and 7 give quotients a float cannot hold exactly. The expected values divide in
// double and narrow once; multiplying by a rounded float reciprocal could differ in the last bit.
TEST(GlyphTable, QuotientsRoundOnceToSinglePrecision) {
  const GlyphRect g{'x', 1, 2, 3, 1};
  const GlyphTable table = buildGlyphTable(1, &g, 3, 7);
  EXPECT_EQ(table.lowerLeft['x'].u, static_cast<float>(1.0 / 3.0));
  EXPECT_EQ(table.lowerLeft['x'].v, static_cast<float>(2.0 / 7.0));
  EXPECT_EQ(table.upperRight['x'].u, 1.0f);
  EXPECT_EQ(table.upperRight['x'].v, static_cast<float>(1.0 / 7.0));
}

// The second 'q' must replace the first whole: its left gives 32 / 64 = 0.5, where the first would
// give 0.125. Codes -1 and 256 lie just outside 0 to 255, and the loop shows that they changed no
// other entry.
TEST(GlyphTable, LaterGlyphOfACharacterWinsAndOutOfRangeCodesAreIgnored) {
  const GlyphRect glyphs[] = {{'q', 8, 16, 16, 8}, {-1, 1, 1, 1, 1}, {'q', 32, 64, 48, 48}, {256, 4, 4, 4, 4}};
  const GlyphTable table = buildGlyphTable(4, glyphs, 64, 64);
  EXPECT_EQ(table.lowerLeft['q'].u, 0.5f);
  EXPECT_EQ(table.lowerLeft['q'].v, 1.0f);
  EXPECT_EQ(table.upperRight['q'].u, 0.75f);
  EXPECT_EQ(table.upperRight['q'].v, 0.75f);
  for (int c = 0; c < 256; ++c) {
    if (c == 'q') {
      continue;
    }
    EXPECT_EQ(table.lowerLeft[static_cast<size_t>(c)].u, 0.0f) << c;
    EXPECT_EQ(table.lowerLeft[static_cast<size_t>(c)].v, 0.0f) << c;
    EXPECT_EQ(table.upperRight[static_cast<size_t>(c)].u, 0.0f) << c;
    EXPECT_EQ(table.upperRight[static_cast<size_t>(c)].v, 0.0f) << c;
  }
}

}  // namespace
