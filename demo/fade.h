// SPDX-License-Identifier: MIT
// The closing fade of picture and music.
#pragma once

#include "tracksound.h"

class DemoClock;

// The fade level for a time since the fade began: 0 at its start, 1 five seconds later.
double fadeLevel(double secondsSinceFadeStart);

// The song's master volume for a fade level: 255 at 0 and below, 0 at 1 and above.
int fadeVolume(double level);

// Lays the grey shade over the window with the level as its opacity.
void drawFade(double level, double grey);

// The show's end: from 18.5 s of demo time on, the picture fades to black and the song to
// silence, starting from the first pass that finds the fade due.
class ClosingFade {
 public:
  ClosingFade(const DemoClock &clock, FMUSIC_MODULE *song) : clock_(clock), song_(song) {}

  // Lowers the song and draws the shade when the fade is due; true once it has run six seconds
  // and the show should end.
  bool draw();

 private:
  const DemoClock &clock_;
  FMUSIC_MODULE *song_;
  double start_ = 0.0;
  bool started_ = false;
};
