// SPDX-License-Identifier: MIT
#include "time_to_screen.h"

#include <algorithm>
#include <cmath>

// Estimates how many sound frames ahead a picture should be drawn. passShown turns times into
// frames and feeds two bounded medians, one for read to screen and one for picture to picture;
// framesAhead combines them. The comparison here is negated so that NaN also gives 0.
std::int64_t secondsToSoundFrames(double seconds, int rate) {
  if (!(seconds > 0.0)) {
    return 0;
  }
  return static_cast<std::int64_t>(std::llround(seconds * rate));
}

void RunningMedian::add(std::int64_t value) {
  recent_[next_] = std::clamp<std::int64_t>(value, 0, limit_);
  next_ = (next_ + 1) % kValues;
  count_ = std::min(count_ + 1, kValues);
}

std::int64_t RunningMedian::median() const {
  if (count_ == 0) {
    return 0;
  }
  // Works on a copy because nth_element reorders, and recent_ must keep its order for add to
  // overwrite the oldest.
  std::array<std::int64_t, kValues> sorted = recent_;
  const auto end = sorted.begin() + static_cast<std::ptrdiff_t>(count_);
  // Until the ring is full, values fill it from the front, so the first count_ entries are the
  // real ones. Four values pick index 1, five pick index 2.
  const auto middle = sorted.begin() + static_cast<std::ptrdiff_t>((count_ - 1) / 2);
  std::nth_element(sorted.begin(), middle, end);
  return *middle;
}

TimeToScreen::TimeToScreen(int rate, double mostSeconds)
    : rate_(rate),
      toScreen_(secondsToSoundFrames(mostSeconds, rate)),
      onScreen_(secondsToSoundFrames(mostSeconds, rate)) {}

std::int64_t TimeToScreen::framesAhead() const { return toScreen_.median() + onScreen_.median() / 2; }

void TimeToScreen::passShown(Clock::time_point read, Clock::time_point shown) {
  const auto seconds = [](Clock::duration d) { return std::chrono::duration<double>(d).count(); };
  toScreen_.add(secondsToSoundFrames(seconds(shown - read), rate_));
  if (anyShown_) {
    onScreen_.add(secondsToSoundFrames(seconds(shown - lastShown_), rate_));
  }
  lastShown_ = shown;
  anyShown_ = true;
}
