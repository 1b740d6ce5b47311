// No device: a thread mixes block by block and sleeps until the next block is
// due, so music and streams advance in real time though nobody hears them.
#include <pthread.h>

#include <atomic>
#include <chrono>
#include <thread>
#include <vector>

#include "mixer.h"
#include "output.h"

namespace tracksound {
namespace {

using Clock = std::chrono::steady_clock;

// Further behind than this (a stalled machine), skip ahead instead of racing.
constexpr std::chrono::milliseconds kMaxLag{500};

class SilentOutput final : public Output {
 public:
  SilentOutput(Mixer &mixer, int rate) : mixer_(mixer), rate_(rate) {
    mixer_.setRate(rate);
    thread_ = std::thread([this] { run(); });
  }
  ~SilentOutput() override {
    quit_ = true;
    thread_.join();
  }
  int rate() const override { return rate_; }

 private:
  void run() {
    pthread_setname_np(pthread_self(), "tracksound mix");
    std::vector<float> block(2 * kMixBlockFrames);
    const std::chrono::nanoseconds period(1'000'000'000LL * kMixBlockFrames / rate_);
    Clock::time_point due = Clock::now();
    while (!quit_) {
      mixer_.mixFloat(block.data(), kMixBlockFrames);
      due += period;
      const Clock::time_point now = Clock::now();
      if (now - due > kMaxLag) due = now;
      std::this_thread::sleep_until(due);
    }
  }

  Mixer &mixer_;
  const int rate_;
  std::atomic<bool> quit_{false};
  std::thread thread_;
};

}  // namespace

std::unique_ptr<Output> openSilentOutput(Mixer &mixer, int rate) {
  return std::make_unique<SilentOutput>(mixer, rate);
}

}  // namespace tracksound
