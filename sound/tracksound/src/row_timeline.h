// Where rows start in output frames, for the rows mixed ahead of the listener:
// the position heard at any frame is the last row begun at or before it.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <limits>

namespace tracksound {

struct RowStart {
  std::int64_t frame;
  int order;
  int row;
};

class RowTimeline {
 public:
  RowTimeline() { reset(0, 0); }
  // Forgets every row: `order`, `row` is reported from now on, whatever was mixed.
  void reset(int order, int row) {
    count_ = 0;
    head_ = 0;
    push({std::numeric_limits<std::int64_t>::min(), order, row});
  }
  // Rows arrive in frame order. When full, the oldest row goes: it is long heard.
  void push(const RowStart &start) {
    if (count_ == kCapacity) {
      head_ = (head_ + 1) % kCapacity;
      --count_;
    }
    starts_[(head_ + count_) % kCapacity] = start;
    ++count_;
  }
  void dropAfter(std::int64_t frame) {
    while (count_ > 1 && starts_[(head_ + count_ - 1) % kCapacity].frame > frame) --count_;
  }
  const RowStart &at(std::int64_t frame) const {
    std::size_t i = count_ - 1;
    while (i > 0 && starts_[(head_ + i) % kCapacity].frame > frame) --i;
    return starts_[(head_ + i) % kCapacity];
  }

 private:
  // Rows of 10 ms over a second mixed ahead still fit.
  static constexpr std::size_t kCapacity = 128;
  std::array<RowStart, kCapacity> starts_{};
  std::size_t head_ = 0;
  std::size_t count_ = 0;
};

}  // namespace tracksound
