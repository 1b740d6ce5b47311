// SPDX-License-Identifier: MIT
// The show in its window as it happens: the real clock, and each pass swapped onto the screen
// drawing the song's position heard while it is there.
#pragma once

#include "demo_clock.h"
#include "presenter.h"
#include "time_to_screen.h"

class LivePresenter : public Presenter {
 public:
  LivePresenter();

  void begin() override {}
  const DemoClock &clock() const override { return clock_; }
  // Ahead of the frame heard now by what the last passes took from reading it to the swap,
  // and half the time between swaps.
  long long soundFrameToDraw() override;
  void present() override;  // swaps buffers
  void end() override {}

 private:
  TickClock clock_;
  TimeToScreen timeToScreen_;
  TimeToScreen::Clock::time_point positionRead_{};
};
