// SPDX-License-Identifier: MIT
// The show in a page. Live: the browser shows each pass's picture once the pass has returned to
// it, on its next refresh, and the sound is Web Audio's. Stepped: frame by frame as a recording
// is made, with the music mixed on demand for each frame and both handed to the page, which can
// compare them with the program's own recording.
#pragma once

#include "demo_clock.h"
#include "presenter.h"
#include "time_to_screen.h"

#include <cstdint>
#include <vector>

class LivePagePresenter : public Presenter {
 public:
  LivePagePresenter();

  void begin() override {}
  const DemoClock &clock() const override { return clock_; }
  // Ahead of the frame heard now by what the last pictures took from reading it to the screen
  // (the browser's next refresh, when the next pass begins) and half the time between them.
  long long soundFrameToDraw() override;
  void present() override {}
  void end() override {}

 private:
  TickClock clock_;
  TimeToScreen timeToScreen_;
  TimeToScreen::Clock::time_point positionRead_{};
  bool anyRead_ = false;
};

class SteppedPagePresenter : public Presenter {
 public:
  // Sets the sound library to mix on demand, with no device: call before it starts.
  explicit SteppedPagePresenter(int framesPerSecond);

  void begin() override {}
  const DemoClock &clock() const override { return clock_; }
  long long soundFrameToDraw() override;
  // Reads the picture back, mixes its frame's music and hands both to the page's
  // Module.onSteppedFrame(index, pixels, width, height, samples, frames) (RGBA rows bottom first,
  // stereo 16-bit samples; views into the program's memory, valid during the call).
  void present() override;
  void end() override {}

 private:
  int framesPerSecond_;
  SteppedClock clock_;
  long frame_ = 0;
  std::vector<std::uint8_t> pixels_;
  std::vector<std::int16_t> sound_;
};
