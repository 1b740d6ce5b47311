// SPDX-License-Identifier: MIT
// How far ahead of the sound heard now a live pass should draw the song: its picture reaches
// the screen some time after the position is read, then stays there until the next one.
#pragma once

#include <array>
#include <chrono>
#include <cstddef>
#include <cstdint>

// Sound frames at `rate` in `seconds`, rounded to the nearest; 0 for a negative time.
std::int64_t secondsToSoundFrames(double seconds, int rate);

// The median of the last few values, each counted as at most `limit` (and at least 0): one
// stall (a page fault, a busy neighbour) moves it not at all, a run of them no further than
// the limit.
class RunningMedian {
 public:
  static constexpr std::size_t kValues = 5;

  explicit RunningMedian(std::int64_t limit) : limit_(limit) {}
  void add(std::int64_t value);
  // 0 before the first value; of an even count, the lower middle.
  std::int64_t median() const;

 private:
  std::int64_t limit_;
  std::array<std::int64_t, kValues> recent_{};
  std::size_t count_ = 0;
  std::size_t next_ = 0;
};

// Learns from the passes shown so far, in sound frames at `rate`, each time bounded by
// `mostSeconds`.
class TimeToScreen {
 public:
  using Clock = std::chrono::steady_clock;

  TimeToScreen(int rate, double mostSeconds);
  // Where the next picture should show the song, past the frame heard when it reads the
  // position: the time from that read to the screen, and half the time a picture stays there,
  // so each accent shows on the picture on screen nearest its sound.
  std::int64_t framesAhead() const;
  // A pass read the position at `read` and its picture reached the screen at `shown`.
  void passShown(Clock::time_point read, Clock::time_point shown);

 private:
  int rate_;
  RunningMedian toScreen_;
  RunningMedian onScreen_;  // from one picture reaching the screen to the next
  Clock::time_point lastShown_{};
  bool anyShown_ = false;
};
