// SPDX-License-Identifier: MIT
// What was mixed ahead of the listener, oldest first. Nothing unheard is dropped:
// when full, the ring doubles. It starts with room for N, so only a mix running
// further ahead than that allocates, on the mixing thread, a few times at most.
#pragma once

#include <cstddef>
#include <new>
#include <vector>

namespace tracksound {

template <typename T, std::size_t N>
class RecentRing {
 public:
  RecentRing() : entries_(N) {}
  void clear() { count_ = 0; }
  bool empty() const { return count_ == 0; }
  std::size_t size() const { return count_; }
  void push(const T &entry) {
    if (count_ == entries_.size()) {
      grow();
    }
    entries_[(head_ + count_) % entries_.size()] = entry;
    ++count_;
  }
  void dropOldest() {
    head_ = (head_ + 1) % entries_.size();
    --count_;
  }
  void dropNewest() { --count_; }
  const T &operator[](std::size_t i) const { return entries_[(head_ + i) % entries_.size()]; }  // 0: the oldest

 private:
  // Out of memory, the oldest goes after all: a position early rather than no sound.
  void grow() {
    try {
      std::vector<T> larger(2 * entries_.size());
      for (std::size_t i = 0; i < count_; ++i) {
        larger[i] = (*this)[i];
      }
      entries_.swap(larger);
      head_ = 0;
    } catch (const std::bad_alloc &) {
      dropOldest();
    }
  }

  std::vector<T> entries_;
  std::size_t head_ = 0;
  std::size_t count_ = 0;
};

}  // namespace tracksound
