// SPDX-License-Identifier: MIT
// Where rows start in output frames, for the rows mixed ahead of the listener:
// the position heard at any frame is the last row begun at or before it.
#pragma once

#include "heard_clock.h"
#include "recent_ring.h"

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
    starts_.clear();
    starts_.push({std::numeric_limits<std::int64_t>::min(), order, row});
  }
  // Rows arrive in frame order. A row goes once the one after it is heard.
  void push(const RowStart &start) {
    const std::int64_t heard = heardWhenMixing();
    while (starts_.size() > 1 && starts_[1].frame <= heard) {
      starts_.dropOldest();
    }
    starts_.push(start);
  }
  void dropAfter(std::int64_t frame) {
    while (starts_.size() > 1 && starts_[starts_.size() - 1].frame > frame) {
      starts_.dropNewest();
    }
  }
  const RowStart &at(std::int64_t frame) const {
    std::size_t i = starts_.size() - 1;
    while (i > 0 && starts_[i].frame > frame) {
      --i;
    }
    return starts_[i];
  }

 private:
  // Rows of 10 ms over a second mixed ahead fit without growing.
  RecentRing<RowStart, 128> starts_;
};

}  // namespace tracksound
