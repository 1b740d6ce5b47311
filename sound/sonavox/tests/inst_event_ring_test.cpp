// SPDX-License-Identifier: MIT
// The ring between the mixing thread and Python: every event is either read whole, in the
// order written, or counted as lost, whether the reader keeps up or falls behind.
#include "inst_event_ring.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstdint>
#include <memory>
#include <thread>
#include <vector>

namespace {

// Event n carries n in all three fields, so a slot read half old and half new shows.
InstEvent numbered(std::uint64_t n) {
  return InstEvent{reinterpret_cast<FMUSIC_MODULE *>(static_cast<std::uintptr_t>(n + 1)),
                   static_cast<unsigned char>(n % 256), static_cast<long long>(n)};
}

bool whole(const InstEvent &event) {
  const InstEvent expected = numbered(static_cast<std::uint64_t>(event.frame));
  return event.module == expected.module && event.instrument == expected.instrument;
}

constexpr std::uint64_t kCapacity = InstEventRing::kCapacity;

struct Batches {
  const char *name;
  std::vector<std::uint64_t> pushedBeforeEachDrain;
};

class RingBatches : public ::testing::TestWithParam<Batches> {};

// Drained between batches: a batch that fits arrives whole; one that does not keeps its newest
// `kCapacity` events and counts the others.
TEST_P(RingBatches, KeepsTheNewestAndCountsTheRest) {
  auto ring = std::make_unique<InstEventRing>();
  std::uint64_t next = 0;
  for (const std::uint64_t pushed : GetParam().pushedBeforeEachDrain) {
    const std::uint64_t first = next;
    for (std::uint64_t i = 0; i < pushed; ++i) {
      ring->push(numbered(next++));
    }
    std::vector<InstEvent> out;
    const std::uint64_t lost = ring->drain(out);
    const std::uint64_t kept = std::min(pushed, kCapacity);
    EXPECT_EQ(lost, pushed - kept);
    ASSERT_EQ(out.size(), kept);
    for (std::uint64_t i = 0; i < kept; ++i) {
      EXPECT_TRUE(whole(out[i]));
      EXPECT_EQ(out[i].frame, static_cast<long long>(first + pushed - kept + i));
    }
  }
}

INSTANTIATE_TEST_SUITE_P(SonavoxEventRing, RingBatches,
                         ::testing::Values(Batches{"nothing", {0, 0}}, Batches{"few", {3, 0, 5}},
                                           Batches{"exactly_full", {kCapacity, kCapacity}},
                                           Batches{"one_over", {kCapacity + 1, 1}},
                                           Batches{"laps", {3 * kCapacity + 17, kCapacity - 1, 2 * kCapacity}}),
                         [](const ::testing::TestParamInfo<Batches> &info) { return info.param.name; });

// A writer running flat out against a reader that drains and now and then falls behind, so
// that the writer overwrites slots while they are read: whatever the timing, the reader's
// events are whole, rise strictly and, with the losses, account for every event written.
TEST(SonavoxEventRing, ConcurrentReaderSeesEveryEventWholeOrCountsItLost) {
  auto ring = std::make_unique<InstEventRing>();
  constexpr std::uint64_t kTotal = 20'000'000;
  std::atomic<bool> done{false};
  std::thread writer([&] {
    for (std::uint64_t n = 0; n < kTotal; ++n) {
      ring->push(numbered(n));
    }
    done.store(true);
  });
  std::uint64_t seen = 0, lost = 0, drains = 0, torn = 0, outOfOrder = 0;
  long long last = -1;
  std::vector<InstEvent> out;
  out.reserve(kCapacity);
  for (bool finished = false; !finished; ++drains) {
    finished = done.load();  // read before the last drain, so that it takes everything
    out.clear();
    lost += ring->drain(out);
    for (const InstEvent &event : out) {
      torn += !whole(event);
      outOfOrder += event.frame <= last;
      last = event.frame;
    }
    seen += out.size();
    // Now and then the reader falls behind by more than the ring holds.
    if (drains % 64 == 0) {
      std::this_thread::sleep_for(std::chrono::milliseconds(2));
    }
  }
  writer.join();
  EXPECT_EQ(torn, 0u);
  EXPECT_EQ(outOfOrder, 0u);
  EXPECT_EQ(seen + lost, kTotal);
  EXPECT_EQ(last, static_cast<long long>(kTotal - 1));
}

}  // namespace
