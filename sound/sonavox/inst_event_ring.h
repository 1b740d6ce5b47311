// SPDX-License-Identifier: MIT
// The hand-over of instrument events from the library's mixing thread: a ring allocated once,
// which the producer never waits on. When it is full the producer overwrites the oldest event;
// the consumer sees that by the slot's sequence number and counts the event as lost.
#pragma once

#include <tracksound.h>

#include <array>
#include <atomic>
#include <cstddef>
#include <cstdint>
#include <vector>

struct InstEvent {
  FMUSIC_MODULE *module;
  unsigned char instrument;
  long long frame;  // output frame at which the note is heard
};

class InstEventRing {
 public:
  static constexpr std::size_t kCapacity = 4096;

  // One producer at a time (the mixing thread): no lock, no allocation, no wait.
  void push(const InstEvent &event);

  // One consumer at a time (callers serialise): appends the events recorded since the last
  // drain to `out`, oldest first, and returns how many of them were overwritten unread.
  std::uint64_t drain(std::vector<InstEvent> &out);

 private:
  // A seqlock over atomics: 2t+1 while ticket t is written, 2t+2 once it is complete.
  struct Slot {
    std::atomic<std::uint64_t> sequence{0};
    std::atomic<FMUSIC_MODULE *> module{nullptr};
    std::atomic<unsigned char> instrument{0};
    std::atomic<long long> frame{0};
  };

  std::array<Slot, kCapacity> slots_{};
  std::atomic<std::uint64_t> written_{0};  // tickets completed by the producer
  std::uint64_t read_ = 0;                 // the consumer's next ticket
};
