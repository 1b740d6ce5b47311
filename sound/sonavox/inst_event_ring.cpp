// SPDX-License-Identifier: MIT
#include "inst_event_ring.h"

namespace {

std::uint64_t writing(std::uint64_t ticket) { return 2 * ticket + 1; }
std::uint64_t complete(std::uint64_t ticket) { return 2 * ticket + 2; }

}  // namespace

void InstEventRing::push(const InstEvent &event) {
  const std::uint64_t ticket = written_.load(std::memory_order_relaxed);
  Slot &slot = slots_[ticket % kCapacity];
  slot.sequence.store(writing(ticket), std::memory_order_relaxed);
  // Release, rather than a fence (which ThreadSanitizer does not follow): a reader that sees
  // any new field then sees the slot as being written.
  slot.module.store(event.module, std::memory_order_release);
  slot.instrument.store(event.instrument, std::memory_order_release);
  slot.frame.store(event.frame, std::memory_order_release);
  slot.sequence.store(complete(ticket), std::memory_order_release);
  written_.store(ticket + 1, std::memory_order_release);
}

std::uint64_t InstEventRing::drain(std::vector<InstEvent> &out) {
  const std::uint64_t end = written_.load(std::memory_order_acquire);
  std::uint64_t lost = 0;
  if (end - read_ > kCapacity) {
    lost += end - kCapacity - read_;
    read_ = end - kCapacity;
  }
  for (; read_ < end; ++read_) {
    const Slot &slot = slots_[read_ % kCapacity];
    const std::uint64_t before = slot.sequence.load(std::memory_order_acquire);
    // Acquire: the sequence read after them is at least that of the write they come from.
    const InstEvent event{slot.module.load(std::memory_order_acquire), slot.instrument.load(std::memory_order_acquire),
                          slot.frame.load(std::memory_order_acquire)};
    const std::uint64_t after = slot.sequence.load(std::memory_order_relaxed);
    // Anything but this ticket, complete, on both sides: a later one has taken the slot.
    if (before != complete(read_) || after != before) {
      ++lost;
      continue;
    }
    out.push_back(event);
  }
  return lost;
}
