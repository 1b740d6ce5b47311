// The last N entries pushed, oldest first; when full, a push drops the oldest.
// For what was mixed ahead of the listener: never allocates on the mixing thread.
#pragma once

#include <array>
#include <cstddef>

namespace tracksound {

template <typename T, std::size_t N>
class RecentRing {
 public:
  void clear() { count_ = 0; }
  bool empty() const { return count_ == 0; }
  std::size_t size() const { return count_; }
  void push(const T &entry) {
    if (count_ == N) {
      head_ = (head_ + 1) % N;
      --count_;
    }
    entries_[(head_ + count_) % N] = entry;
    ++count_;
  }
  void dropNewest() { --count_; }
  const T &operator[](std::size_t i) const { return entries_[(head_ + i) % N]; }  // 0: the oldest

 private:
  std::array<T, N> entries_{};
  std::size_t head_ = 0;
  std::size_t count_ = 0;
};

}  // namespace tracksound
