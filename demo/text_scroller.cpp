// SPDX-License-Identifier: MIT
#include "text_scroller.h"

#include "bitmap_font.h"

#include <GL/gl.h>

#include <cmath>
#include <stdexcept>
#include <string>

namespace {

// Lays out one fixed message and draws it as moving bitmap-font text. The layout functions are
// plain arithmetic on the text and the seconds elapsed, with no OpenGL calls; TextScroller adds
// the state: the message, its font and the time of the first draw. Each draw works out the whole
// layout again from the elapsed time, so no error builds up from frame to frame.
const char *const kMessages[] = {
    "          qorv presents +now_in_bloom-",
    "        wat nou credits",
    " greetings to tame heron                                        haha ferny kan niet coden",
    "                                tame heron presents a tame heron demo called over the red hill",
};
// Bounds the index check in scrollerMessage, so it has to match the number of entries above.
constexpr int kMessageCount = 4;
// Only the first message uses characters ("+", "-") that the small font lacks.
constexpr int kLargeFontMessage = 0;

constexpr double kUnderscoreAdvance = 0.3;
constexpr double kGlyphSpacing = 1.2;
constexpr double kScrollSpeed = 7.0;
// The wobble stays within 0.5 either way, so the line sways at most 5 units to each side.
constexpr double kSwayScale = 10.0;
constexpr double kBobAmplitude = 0.2;
constexpr double kBaseline = 0.6;

constexpr float kOrigin[3] = {0.0f, 0.0f, 0.0f};
// The line's frame: 12 units in front of the eye, x squeezed so a glyph is 0.6 units wide.
constexpr float kLineOrigin[3] = {-1.0f, -0.8f, -12.0f};
constexpr float kLineScaleX = 0.6f;
// Each pass after the first moves up and left by these steps.
constexpr float kSecondShadowStep = 0.4f;
constexpr float kColouredStep = 0.07f;
constexpr float kTextColour[4] = {1.0f, 0.5f, 1.0f, 1.0f};

bool isBlank(char c) { return c == ' ' || c == '_'; }

}  // namespace

// For "a_b" and i = 2 the sum is 1.0 + 0.3 + 1.0 = 2.3. A null text or a negative i gives 0.
double glyphAdvance(const char *text, int i) {
  double advance = 0.0;
  if (text == nullptr) {
    return advance;
  }
  for (int k = 0; k <= i && text[k] != '\0'; ++k) {
    advance += text[k] == '_' ? kUnderscoreAdvance : 1.0;
  }
  return advance;
}

const char *scrollerMessage(int messageIndex) {
  return messageIndex >= 0 && messageIndex < kMessageCount ? kMessages[messageIndex] : nullptr;
}

double scrollerWobble(double e) { return 0.5 * std::sin(1.7 * e + 2.5) * std::cos(e + 2.5); }

std::vector<ScrollerGlyph> scrollerGlyphs(const char *message, double e) {
  std::vector<ScrollerGlyph> glyphs;
  if (message == nullptr || message[0] == '\0') {
    return glyphs;
  }
  const double w = scrollerWobble(e);
  const double drift = kScrollSpeed * e;
  const double sway = kSwayScale * w;
  for (int i = 0; message[i] != '\0'; ++i) {
    if (isBlank(message[i])) {
      continue;
    }
    const double x = kGlyphSpacing * glyphAdvance(message, i) - drift + sway;
    // The phase shifts by one radian per character, blanks counted too, and y stays between 0.4
    // and 0.8.
    const double y = kBobAmplitude * std::sin(w * e + i) + kBaseline;
    glyphs.push_back(ScrollerGlyph{i, message[i], x, y});
  }
  return glyphs;
}

TextScroller::TextScroller(int messageIndex)
    : message_(scrollerMessage(messageIndex)), font_(nullptr), startTime_(-1.0) {
  if (message_ == nullptr) {
    throw std::out_of_range("TextScroller: no message " + std::to_string(messageIndex));
  }
  font_ = messageIndex == kLargeFontMessage ? &largeFont() : &smallFont();
}

void TextScroller::draw(double time) {
  // A negative start time means not drawn yet, so the clock needs a first time of zero or more to
  // start running.
  if (startTime_ < 0.0) {
    startTime_ = time;
  }
  const double e = time - startTime_;

  glMatrixMode(GL_MODELVIEW);
  glPushMatrix();
  glEnable(GL_BLEND);
  // Adds the glyph's colour multiplied by itself to the background scaled by the glyph's alpha.
  glBlendFunc(GL_SRC_COLOR, GL_SRC_ALPHA);
  glDisable(GL_LIGHTING);
  glDisable(GL_DEPTH_TEST);
  glLoadIdentity();
  glTranslatef(kLineOrigin[0], kLineOrigin[1], kLineOrigin[2]);
  glScalef(kLineScaleX, 1.0f, 1.0f);

  for (const ScrollerGlyph &g : scrollerGlyphs(message_, e)) {
    glPushMatrix();
    // Two black passes make the shadow; the coloured pass sits up and left of it.
    glTranslatef(static_cast<float>(g.x), static_cast<float>(g.y), 0.0f);
    glColor3f(0.0f, 0.0f, 0.0f);
    font_->drawGlyph(kOrigin, g.character);
    glColor3f(0.0f, 0.0f, 0.0f);
    // Translations add up until the pop, so the coloured pass ends 0.47 to the left of the first
    // pass and 0.47 above it.
    glTranslatef(-kSecondShadowStep, kSecondShadowStep, 0.0f);
    font_->drawGlyph(kOrigin, g.character);
    glTranslatef(-kColouredStep, kColouredStep, 0.0f);
    glColor4fv(kTextColour);
    font_->drawGlyph(kOrigin, g.character);
    glPopMatrix();
  }

  glDisable(GL_BLEND);
  glMatrixMode(GL_MODELVIEW);
  glPopMatrix();
}
