// SPDX-License-Identifier: MIT
#include "heard_clock.h"

#include <algorithm>

namespace tracksound {

void HeardClock::reset() { *this = HeardClock{}; }

void HeardClock::anchor(std::int64_t frame, Clock::time_point when, bool running, std::int64_t maxAhead) {
  anchorFrame_ = frame;
  anchorTime_ = when;
  running_ = running;
  maxAhead_ = maxAhead;
}

std::int64_t HeardClock::heardFrame(int rate) const {
  std::int64_t frame = anchorFrame_;
  if (running_) {
    const double elapsed = std::chrono::duration<double>(Clock::now() - anchorTime_).count();
    // At rate 48000, 10 ms after an anchor at 1000 gives 1480; with maxAhead 512, 20 ms gives
    // 1512, not 1960. An anchor time still to come counts as no time elapsed.
    frame += std::min(static_cast<std::int64_t>(std::max(elapsed, 0.0) * rate), maxAhead_);
  }
  // The floor is applied last, so an anchor set further back repeats the previous answer.
  frame = std::max(std::min(frame, mixed_), floor_);
  floor_ = frame;
  return frame;
}

}  // namespace tracksound
