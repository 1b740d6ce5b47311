// SPDX-License-Identifier: MIT
// Output frames since the output opened: what has been mixed, and where the
// listener is. The listener's frame comes from the output: an anchor it sets
// whenever it learns where its listener is, advanced by the clock while the
// output plays.
#pragma once

#include <chrono>
#include <cstdint>

namespace tracksound {

class HeardClock {
 public:
  using Clock = std::chrono::steady_clock;

  void reset();
  // The listener is at `frame` at `when`; while `running` it moves on with the
  // clock, but never more than `maxAhead` frames past `frame`.
  void anchor(std::int64_t frame, Clock::time_point when, bool running, std::int64_t maxAhead);
  void mixed(int frames) { mixed_ += frames; }
  std::int64_t mixedFrames() const { return mixed_; }
  // Never beyond what was mixed, never backwards.
  std::int64_t heardFrame(int rate) const;

 private:
  std::int64_t mixed_ = 0;
  std::int64_t anchorFrame_ = 0;
  Clock::time_point anchorTime_{};
  bool running_ = false;
  std::int64_t maxAhead_ = 0;
  mutable std::int64_t floor_ = 0;
};

// While this thread mixes (or starts a module): the frame the listener had reached
// when it began. What was mixed for before it is heard, and need not be kept.
std::int64_t heardWhenMixing();

}  // namespace tracksound
