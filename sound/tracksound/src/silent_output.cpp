// SPDX-License-Identifier: MIT
// No device: the listener is a clock. A thread mixes a little ahead of it, so a
// late wake-up of that thread never shows in the position heard; what it mixes
// ahead is heard by nobody, so a song started now is heard from now.
#include "mixer.h"
#include "mutex.h"
#include "output.h"
#include "thread_annotations.h"

#include <pthread.h>

#include <chrono>
#include <condition_variable>
#include <thread>
#include <vector>

namespace tracksound {
namespace {

using Clock = std::chrono::steady_clock;

// How far mixing runs ahead of the clock: more than a busy machine makes a thread oversleep.
constexpr double kLeadSeconds = 0.1;
// Further behind than this (a stalled process), the clock waits for the mix instead of the
// mix racing to catch up: the music pauses, as it would on a device.
constexpr double kMaxLagSeconds = 0.5;

class SilentOutput final : public Output {
 public:
  // The block is allocated here, not on the thread: there a failure would end the
  // process, and a child of fork would lose it with the thread.
  SilentOutput(Mixer &mixer, int rate) : mixer_(mixer), rate_(rate), block_(2 * kMixBlockFrames) {
    mixer_.setRate(rate, Mixer::Listener::Clock);
    origin_ = Clock::now();
    mixer_.anchorHeard(0, origin_, true);
    thread_ = std::thread([this] { run(); });
  }
  ~SilentOutput() override {
    {
      MutexLock lock(mutex_);
      quit_ = true;
    }
    wake_.notify_all();
    // exit() called from a callback ends up here on the mixing thread itself.
    if (thread_.get_id() == std::this_thread::get_id()) {
      thread_.detach();
    } else {
      thread_.join();
    }
  }
  int rate() const override { return rate_; }

 private:
  Clock::time_point timeOf(std::int64_t frame) const {
    return origin_ + std::chrono::duration_cast<Clock::duration>(
                         std::chrono::duration<double>(static_cast<double>(frame) / rate_));
  }
  std::int64_t frameAt(Clock::time_point when) const {
    return static_cast<std::int64_t>(std::chrono::duration<double>(when - origin_).count() * rate_);
  }

  void run() EXCLUDES(mutex_) {
    pthread_setname_np(pthread_self(), "tracksound mix");
    const auto lead = static_cast<std::int64_t>(kLeadSeconds * rate_);
    const auto maxLag = static_cast<std::int64_t>(kMaxLagSeconds * rate_);
    std::int64_t mixed = 0;
    MutexLock lock(mutex_);
    while (!quit_) {
      lock.unlock();
      const Clock::time_point now = Clock::now();
      std::int64_t heard = frameAt(now);
      if (heard - mixed > maxLag) {
        origin_ = now - (timeOf(mixed) - origin_);
        mixer_.anchorHeard(mixed, now, true);
        heard = mixed;
      }
      while (mixed < heard + lead) {
        mixer_.mixFloat(block_.data(), kMixBlockFrames);
        mixed += kMixBlockFrames;
      }
      lock.lock();
      // Until the clock needs another block.
      const Clock::time_point due = timeOf(mixed - lead + kMixBlockFrames);
      while (!quit_ && mutex_.waitUntil(wake_, due)) {
      }
    }
  }

  Mixer &mixer_;
  const int rate_;
  std::vector<float> block_;  // the mixing thread's
  Clock::time_point origin_;  // when frame 0 is heard; the mixing thread's after start
  Mutex mutex_;
  std::condition_variable wake_;
  bool quit_ GUARDED_BY(mutex_) = false;
  std::thread thread_;
};

}  // namespace

std::unique_ptr<Output> openSilentOutput(Mixer &mixer, int rate) { return std::make_unique<SilentOutput>(mixer, rate); }

}  // namespace tracksound
