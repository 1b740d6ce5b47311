// Which file frames were mixed into which output frames, for the blocks mixed
// ahead of the listener: a stream's time heard is read from here.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>

namespace tracksound {

class PlayTimeline {
 public:
  struct Block {
    std::int64_t outStart, outEnd;  // output frames [outStart, outEnd)
    double fileStart, fileEnd;      // the file position at both ends
  };

  void clear() { count_ = 0; }
  bool empty() const { return count_ == 0; }
  void push(const Block &block) {
    if (count_ == kCapacity) {
      head_ = (head_ + 1) % kCapacity;
      --count_;
    }
    blocks_[(head_ + count_) % kCapacity] = block;
    ++count_;
  }
  // The file position heard at output frame `frame`. Caller checks !empty().
  double fileAt(std::int64_t frame) const {
    std::size_t i = count_ - 1;
    while (i > 0 && get(i).outStart > frame) --i;
    const Block &b = get(i);
    if (frame <= b.outStart) return b.fileStart;
    if (frame >= b.outEnd) return b.fileEnd;
    const double t = static_cast<double>(frame - b.outStart) / static_cast<double>(b.outEnd - b.outStart);
    return b.fileStart + t * (b.fileEnd - b.fileStart);
  }

 private:
  const Block &get(std::size_t i) const { return blocks_[(head_ + i) % kCapacity]; }

  // 256 blocks: over a second mixed ahead of the listener.
  static constexpr std::size_t kCapacity = 256;
  std::array<Block, kCapacity> blocks_{};
  std::size_t head_ = 0;
  std::size_t count_ = 0;
};

}  // namespace tracksound
