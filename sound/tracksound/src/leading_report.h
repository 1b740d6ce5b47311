// SPDX-License-Identifier: MIT
// Where a sound server's listener is, from its timing reports. A report can only lag:
// one that waited to be answered, or to be read, or that the server took from its last
// cycle and stamped with the time of its answer (PipeWire's pulse server does: its
// reports came out one 512-frame cycle behind, now and then, for a run at a time), tells
// of a listener already further on. So of the reports of the last moment, those that
// put the listener furthest on are the ones to believe. Only of the last moment, so a
// clock that runs apart from the server's is corrected as it goes; and none from before
// a pause or an underrun, when the listener stopped.
#pragma once

#include <algorithm>
#include <chrono>
#include <cstdint>
#include <deque>
#include <functional>
#include <vector>

namespace tracksound {

class LeadingReport {
 public:
  using Clock = std::chrono::steady_clock;
  static constexpr std::chrono::milliseconds kWindow{500};
  static constexpr std::size_t kBelieved = 2;

  struct Listener {
    std::int64_t frame;
    Clock::time_point when;
  };

  // The listener playing at `frame` at `when`; reports come in the order of `when`.
  // Returns where the reports of the last kWindow put it at `when`.
  Listener report(std::int64_t frame, Clock::time_point when, int rate) {
    while (!reports_.empty() && when - reports_.front().when > kWindow) {
      reports_.pop_front();
    }
    reports_.push_back({frame, when});
    // Carried to `when`, the second furthest on is believed, so a single report that
    // leads (PipeWire's now and then did, by 128 frames) cannot carry the listener off.
    carried_.clear();
    for (const Listener &r : reports_) {
      const double since = std::chrono::duration<double>(when - r.when).count();
      carried_.push_back(r.frame + static_cast<std::int64_t>(since * rate));
    }
    const std::size_t rank = std::min(kBelieved, carried_.size()) - 1;
    std::nth_element(carried_.begin(), carried_.begin() + static_cast<std::ptrdiff_t>(rank), carried_.end(),
                     std::greater<>());
    return {carried_[rank], when};
  }
  // The listener stopped (a pause, an underrun): what was reported before says nothing now.
  void forget() { reports_.clear(); }

 private:
  std::deque<Listener> reports_;
  std::vector<std::int64_t> carried_;
};

}  // namespace tracksound
