// SPDX-License-Identifier: MIT
// How the frame loop's passes are timed and shown: the one seam between the show and where it
// goes. One implementation per mode (live_presenter.h, recording_presenter.h); a new target is a
// new presenter, the frame loop stays as it is.
#pragma once

#include "demo_clock.h"

// In the order the program calls them: made before the song loads (it may choose the sound
// library's output, and its clock's time 0 comes before the song), begin() once the song
// plays, then for each pass clock() and soundFrameToDraw() while it is drawn and present()
// once it is finished, and end() after the last. begin(), present() and end() may throw
// std::runtime_error, whose text is the whole line the program prints before it exits 1.
class Presenter {
 public:
  virtual ~Presenter() = default;

  virtual void begin() = 0;
  // The demo time the show is drawn at.
  virtual const DemoClock &clock() const = 0;
  // The song's sound frame whose order and row the pass draws; called once a pass, before
  // present().
  virtual long long soundFrameToDraw() = 0;
  virtual void present() = 0;
  virtual void end() = 0;
};
