// SPDX-License-Identifier: MIT
// A line of bitmap-font text scrolling right to left, swaying, each glyph bobbing on its own phase.
#pragma once

#include <vector>

class BitmapFont;

// Character i's position in character units: 0.3 for each underscore and 1.0 for every other
// character from 0 to i inclusive, stopping at the end of the text.
double glyphAdvance(const char *text, int i);

// The fixed messages by index 0..3; null for any other index.
const char *scrollerMessage(int messageIndex);

// The sideways wobble, in -0.5..0.5, e seconds after the first draw.
double scrollerWobble(double e);

// A visible character's place in the scroller's scaled frame before the shadow offsets.
struct ScrollerGlyph {
  int index;
  char character;
  double x;
  double y;
};

// The characters drawn e seconds after the first draw, in message order; spaces and
// underscores only take up their advance.
std::vector<ScrollerGlyph> scrollerGlyphs(const char *message, double e);

class TextScroller {
 public:
  // Throws std::out_of_range for an index outside 0..3.
  explicit TextScroller(int messageIndex);

  // Draws in the current projection, with a modelview of its own that it restores. Leaves the
  // modelview stack selected and blending, lighting and the depth test off.
  void draw(double time);

 private:
  const char *message_;
  BitmapFont *font_;
  double startTime_;
};
