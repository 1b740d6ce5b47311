// SPDX-License-Identifier: MIT
// The presentation's frame loop and the rules it applies each pass.
#pragma once

#include "fade.h"
#include "logo_overlay.h"
#include "text_scroller.h"
#include "tracksound.h"

#include <string>

class Presenter;

// Whether the sprite shows its rest pose for the music position: always in order 1, and
// elsewhere on every row but those with (row - 2) % 8 == 1 (the remainder truncated toward zero).
bool beatFlag(int order, int row);

// The window title for a demo time: the time with six decimals.
std::string captionText(double time);

// The show's passes, each timed and shown by `presenter`, drawing `song`'s position at the
// sound frame the presenter names. One pass at a time, so a target with a main loop of its own
// can call it from there.
class FrameLoop {
 public:
  // Built while the music already plays; the drawers' textures load here.
  FrameLoop(Presenter &presenter, FMUSIC_MODULE *song);

  // Draws and presents one pass; false once the show is over: after the pass that saw Escape or
  // the end of the fade, or at the song's end point, whose pass is counted but never presented.
  bool pass();
  // Prints the passes per second of demo time since the loop was built.
  void printRate() const;

 private:
  Presenter &presenter_;
  FMUSIC_MODULE *song_;
  LogoOverlay logo_;
  BeatSprite sprite_;
  TextScroller scroller_;
  ClosingFade fade_;
  double start_;
  int frames_ = 0;
  int previousOrder_ = -1;
  bool quitRequested_ = false;
};

// Runs passes until the show is over, then prints the rate.
void runFrameLoop(Presenter &presenter, FMUSIC_MODULE *song);
