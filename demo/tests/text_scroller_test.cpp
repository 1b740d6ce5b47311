// SPDX-License-Identifier: MIT
// The scroller's messages, advances and geometry as functions of the time since its first draw.
#include "text_scroller.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <string>

namespace {

// Checks the scroller's arithmetic without drawing: the message table, the advance summed over a
// text, the wobble, and the glyph positions at a given elapsed time. Text and time are passed in
// as arguments, so the results need no clock and no earlier frame. At time zero the expected x of
// a glyph is 1.2 times the advance up to and including it, plus ten times the wobble.
struct AdvanceCase {
  const char *text;
  int i;
  double advance;
};

class GlyphAdvance : public testing::TestWithParam<AdvanceCase> {};

TEST_P(GlyphAdvance, CountsUpToAndIncludingTheCharacter) {
  EXPECT_DOUBLE_EQ(glyphAdvance(GetParam().text, GetParam().i), GetParam().advance);
}

// An underscore advances 0.3 and other characters, spaces included, 1.0: "a_b" runs 1.0, 1.3, 2.3.
// An index past the end gives the whole text's advance, and a negative one gives 0.
INSTANTIATE_TEST_SUITE_P(Texts, GlyphAdvance,
                         testing::Values(AdvanceCase{"a_b", 0, 1.0}, AdvanceCase{"a_b", 1, 1.3},
                                         AdvanceCase{"a_b", 2, 2.3}, AdvanceCase{"a_b", 3, 2.3},
                                         AdvanceCase{"a_b", 100, 2.3}, AdvanceCase{"", 0, 0.0}, AdvanceCase{"", 5, 0.0},
                                         AdvanceCase{"__", 1, 0.6}, AdvanceCase{"ab", -1, 0.0},
                                         AdvanceCase{"  x", 2, 3.0}));

struct MessageCase {
  int index;
  size_t length;
  size_t leadingSpaces;
};

class ScrollerMessages : public testing::TestWithParam<MessageCase> {};

TEST_P(ScrollerMessages, LengthsAndLeadingSpaces) {
  const char *m = scrollerMessage(GetParam().index);
  // Stops the test here on a null message, which strlen and strspn must not be given.
  ASSERT_NE(m, nullptr);
  EXPECT_EQ(std::strlen(m), GetParam().length);
  EXPECT_EQ(std::strspn(m, " "), GetParam().leadingSpaces);
}

INSTANTIATE_TEST_SUITE_P(Four, ScrollerMessages,
                         testing::Values(MessageCase{0, 38, 10}, MessageCase{1, 23, 8}, MessageCase{2, 89, 1},
                                         MessageCase{3, 94, 32}));

TEST(ScrollerMessages, TextsAndIndicesOutsideTheTable) {
  EXPECT_STREQ(scrollerMessage(3),
               "                                tame heron presents a tame heron demo called over the red hill");
  EXPECT_STREQ(scrollerMessage(0), "          qorv presents +now_in_bloom-");
  // Together these two searches pin the gap before "haha" at exactly 40 spaces, since no run of 41
  // exists anywhere in the message.
  EXPECT_NE(std::string(scrollerMessage(2)).find(std::string(40, ' ') + "haha"), std::string::npos);
  EXPECT_EQ(std::string(scrollerMessage(2)).find(std::string(41, ' ')), std::string::npos);
  EXPECT_EQ(scrollerMessage(-1), nullptr);
  EXPECT_EQ(scrollerMessage(4), nullptr);
}

TEST(ScrollerWobble, StaysWithinHalfAUnit) {
  EXPECT_NEAR(scrollerWobble(0.0), -0.2397, 1e-4);
  for (double e = 0.0; e < 60.0; e += 0.01) {
    EXPECT_LE(std::fabs(scrollerWobble(e)), 0.5);
  }
}

TEST(ScrollerGlyphs, FirstFrameOfTheDemosMessage) {
  const auto glyphs = scrollerGlyphs(scrollerMessage(3), 0.0);
  ASSERT_FALSE(glyphs.empty());
  EXPECT_EQ(glyphs.front().index, 32);
  EXPECT_EQ(glyphs.front().character, 't');
  EXPECT_NEAR(glyphs.front().x, 37.203, 1e-3);
  const double w = 0.5 * std::sin(2.5) * std::cos(2.5);
  // 32 leading spaces and the 't' itself make an advance of 33, so x = 39.6 - 2.397 = 37.203.
  EXPECT_DOUBLE_EQ(glyphs.front().x, 1.2 * 33 + 10 * w);
  EXPECT_DOUBLE_EQ(glyphs.front().y, 0.2 * std::sin(32.0) + 0.6);
}

TEST(ScrollerGlyphs, SpacesAndUnderscoresTakeTheirAdvanceButAreNotDrawn) {
  const auto glyphs = scrollerGlyphs(" a_b c", 0.0);
  ASSERT_EQ(glyphs.size(), 3u);
  const double sway = 10 * scrollerWobble(0.0);
  EXPECT_EQ(glyphs[0].character, 'a');
  EXPECT_DOUBLE_EQ(glyphs[0].x, 1.2 * 2.0 + sway);
  EXPECT_EQ(glyphs[1].character, 'b');
  // The leading space, 'a', the underscore and 'b' add up to 1 + 1 + 0.3 + 1 = 3.3.
  EXPECT_DOUBLE_EQ(glyphs[1].x, 1.2 * 3.3 + sway);  // the underscore is 0.36 units
  EXPECT_EQ(glyphs[2].character, 'c');
  // The index counts characters of the text, not glyphs drawn: 'c' is the third glyph but
  // character 5.
  EXPECT_EQ(glyphs[2].index, 5);
  EXPECT_DOUBLE_EQ(glyphs[2].x, 1.2 * 5.3 + sway);
  EXPECT_TRUE(scrollerGlyphs("  __ _", 3.0).empty());
  EXPECT_TRUE(scrollerGlyphs("", 1.0).empty());
}

// Later frames: the line has drifted left 7 units a second and sways with the wobble; each glyph
// bobs on its own phase (values worked out by hand from the motion rules).
TEST(ScrollerGlyphs, LaterFrames) {
  struct Probe {
    double e;
    int index;
    double wobble, x, y;
  };
  // For the first probe, x = 1.2 * 33 - 7 * 1.0 + 10 * 0.40810 = 36.68096.
  for (const Probe &p : {Probe{1.0, 32, 0.4080964802786729, 36.68096480278673, 0.7674429271732384},
                         Probe{2.5, 52, 0.06383024276169172, 46.73830242761691, 0.7896386382315881}}) {
    EXPECT_NEAR(scrollerWobble(p.e), p.wobble, 1e-12);
    // Without this flag a missing glyph would skip the comparisons and the test would pass.
    bool found = false;
    for (const ScrollerGlyph &g : scrollerGlyphs(scrollerMessage(3), p.e)) {
      if (g.index != p.index) {
        continue;
      }
      found = true;
      EXPECT_NEAR(g.x, p.x, 1e-12) << p.e;
      EXPECT_NEAR(g.y, p.y, 1e-12) << p.e;
    }
    EXPECT_TRUE(found) << p.index;
  }
}

TEST(TextScroller, RejectsAnIndexWithNoMessage) {
  // The constructor throws for an index where scrollerMessage itself only returns null.
  EXPECT_THROW(TextScroller(4), std::out_of_range);
  EXPECT_THROW(TextScroller(-1), std::out_of_range);
}

}  // namespace
