// SPDX-License-Identifier: MIT
// SDL 1.2's audio device, which pulls blocks on its own thread: the default output
// where no sound server answers. What is heard lags what was handed over by what
// SDL and the device still hold, which SDL does not tell; it depends on the driver:
// the buffer just filled, which SDL is about to write, and about one more in the
// device (SDL 1.2 asks most drivers for two periods of the granted size), but four
// for its pulse driver (which asks the server to hold four buffers of the granted
// size), plus a latency the user measured, in TRACKSOUND_LATENCY_MS. Between
// buffers the listener moves on with the clock, for at most one buffer.
#include "mixer.h"
#include "output.h"

#include <SDL.h>

#include <chrono>
#include <cstdint>
#include <cstring>

namespace tracksound {
namespace {

constexpr Uint16 kDeviceBufferFrames = 1024;
constexpr int kBuffersHeld = 2;
constexpr int kPulseDriverBuffersHeld = 4;

// Buffers of the granted size between SDL's callback and the listener, by driver.
int buffersHeld() {
  char name[32] = {};
  if (SDL_AudioDriverName(name, sizeof name) != nullptr && std::strcmp(name, "pulse") == 0) {
    return kPulseDriverBuffersHeld;
  }
  return kBuffersHeld;
}

class SdlOutput final : public Output {
 public:
  explicit SdlOutput(Mixer &mixer) : mixer_(mixer) {}
  ~SdlOutput() override {
    if (open_) {
      SDL_CloseAudio();  // returns once the device thread has stopped
    }
    SDL_QuitSubSystem(SDL_INIT_AUDIO);
  }
  int rate() const override { return rate_; }

  bool open(int rate) {
    // Initialising the subsystem succeeds even with no driver; opening the device is the real test.
    if (SDL_InitSubSystem(SDL_INIT_AUDIO) != 0) {
      return false;
    }
    SDL_AudioSpec wanted{};
    wanted.freq = rate;
    wanted.format = AUDIO_S16SYS;
    wanted.channels = 2;
    wanted.samples = kDeviceBufferFrames;
    wanted.callback = &SdlOutput::fill;
    wanted.userdata = this;
    SDL_AudioSpec obtained{};
    if (SDL_OpenAudio(&wanted, &obtained) != 0) {
      return false;
    }
    open_ = true;
    if (obtained.format != AUDIO_S16SYS || obtained.channels != 2) {
      return false;
    }
    // A device at another rate gets mixed at its rate rather than resampled twice.
    rate_ = obtained.freq;
    held_ = buffersHeld() * static_cast<std::int64_t>(obtained.samples) +
            static_cast<std::int64_t>(userLatencyMs()) * rate_ / 1000;
    mixer_.setRate(rate_);  // the listener hears nothing until the first buffer is handed over
    SDL_PauseAudio(0);
    return true;
  }

 private:
  static void fill(void *self, Uint8 *stream, int bytes) {
    static_cast<SdlOutput *>(self)->fill(reinterpret_cast<std::int16_t *>(stream), bytes / 4);
  }
  void fill(std::int16_t *stereo, int frames) {
    mixer_.mixS16(stereo, frames);
    handed_ += frames;
    // Not past the device's frames: SDL's own buffer is this one, still to be written.
    mixer_.anchorHeard(handed_ - held_, std::chrono::steady_clock::now(), true, frames);
  }

  Mixer &mixer_;
  int rate_ = 0;
  bool open_ = false;
  std::int64_t held_ = 0;
  std::int64_t handed_ = 0;  // the device thread's
};

}  // namespace

std::unique_ptr<Output> openSdlOutput(Mixer &mixer, int rate) {
  auto output = std::make_unique<SdlOutput>(mixer);
  if (!output->open(rate)) {
    return nullptr;
  }
  return output;
}

}  // namespace tracksound
