// SPDX-License-Identifier: MIT
// Which file frames were mixed into which output frames, for the blocks mixed
// ahead of the listener: a stream's time heard is read from here.
#pragma once

#include "heard_clock.h"
#include "recent_ring.h"

#include <cstdint>

namespace tracksound {

class PlayTimeline {
 public:
  struct Block {
    std::int64_t outStart, outEnd;  // output frames [outStart, outEnd)
    double fileStart, fileEnd;      // the file position at both ends
  };

  void clear() { blocks_.clear(); }
  bool empty() const { return blocks_.empty(); }
  // Blocks arrive in frame order. A block goes once the one after it is heard.
  void push(const Block &block) {
    const std::int64_t heard = heardWhenMixing();
    while (blocks_.size() > 1 && blocks_[1].outStart <= heard) {
      blocks_.dropOldest();
    }
    blocks_.push(block);
  }
  // The file position heard at output frame `frame`. Caller checks !empty().
  double fileAt(std::int64_t frame) const {
    std::size_t i = blocks_.size() - 1;
    while (i > 0 && blocks_[i].outStart > frame) {
      --i;
    }
    const Block &b = blocks_[i];
    if (frame <= b.outStart) {
      return b.fileStart;
    }
    if (frame >= b.outEnd) {
      return b.fileEnd;
    }
    const double t = static_cast<double>(frame - b.outStart) / static_cast<double>(b.outEnd - b.outStart);
    return b.fileStart + t * (b.fileEnd - b.fileStart);
  }

 private:
  // 256 blocks, over a second at 44.1 kHz mixed ahead, fit without growing.
  RecentRing<Block, 256> blocks_;
};

}  // namespace tracksound
