// SPDX-License-Identifier: MIT
// The demo clock: seconds of demo time, read from the windowing library's tick count or, for a
// recording, stepped by exactly one frame's time per pass.
#pragma once

class DemoClock {
 public:
  virtual ~DemoClock() = default;
  virtual double seconds() const = 0;
};

// Seconds since it was made, read anew from the tick count on every call. Make it after the
// windowing library has started.
class TickClock : public DemoClock {
 public:
  TickClock();
  double seconds() const override;

 private:
  double origin_;
};

// The number of steps taken (none at first) over `framesPerSecond`.
class SteppedClock : public DemoClock {
 public:
  explicit SteppedClock(int framesPerSecond) : stepsPerSecond_(framesPerSecond) {}
  double seconds() const override;
  void step() { ++steps_; }

 private:
  int stepsPerSecond_;
  long steps_ = 0;
};
