// SPDX-License-Identifier: MIT
// No device, no thread, no clock: the caller mixes on demand, and the listener
// is exactly at the end of what was rendered. For making a recording frame by frame.
#include "mixer.h"
#include "mutex.h"
#include "output.h"
#include "thread_annotations.h"

#include <chrono>

namespace tracksound {
namespace {

class ManualOutput final : public Output {
 public:
  ManualOutput(Mixer &mixer, int rate) : mixer_(mixer), rate_(rate) { mixer_.setRate(rate, Mixer::Listener::OnDemand); }
  int rate() const override { return rate_; }

  // Whole renders one after another, so each caller gets frames that follow on, every
  // frame once. Callbacks run inside (a nested render is refused before it gets here).
  int render(std::int16_t *stereo, int frames) override EXCLUDES(renderMutex_) {
    MutexLock lock(renderMutex_);
    mixer_.mixS16(stereo, frames);
    rendered_ += frames;
    mixer_.anchorHeard(rendered_, std::chrono::steady_clock::now(), false);
    return frames;
  }

 private:
  Mixer &mixer_;
  const int rate_;
  Mutex renderMutex_;  // taken before the mixer's state lock
  std::int64_t rendered_ GUARDED_BY(renderMutex_) = 0;
};

}  // namespace

std::unique_ptr<Output> openManualOutput(Mixer &mixer, int rate) { return std::make_unique<ManualOutput>(mixer, rate); }

}  // namespace tracksound
