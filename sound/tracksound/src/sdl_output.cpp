// The default output: SDL 1.2's audio device, which pulls blocks on its own thread.
#include <SDL.h>

#include <cstdint>

#include "mixer.h"
#include "output.h"

namespace tracksound {
namespace {

constexpr Uint16 kDeviceBufferFrames = 1024;

class SdlOutput final : public Output {
 public:
  explicit SdlOutput(Mixer &mixer) : mixer_(mixer) {}
  ~SdlOutput() override {
    if (open_) SDL_CloseAudio();  // returns once the device thread has stopped
    SDL_QuitSubSystem(SDL_INIT_AUDIO);
  }
  int rate() const override { return rate_; }

  bool open(int rate) {
    // Initialising the subsystem succeeds even with no driver; opening the device is the real test.
    if (SDL_InitSubSystem(SDL_INIT_AUDIO) != 0) return false;
    SDL_AudioSpec wanted{};
    wanted.freq = rate;
    wanted.format = AUDIO_S16SYS;
    wanted.channels = 2;
    wanted.samples = kDeviceBufferFrames;
    wanted.callback = &SdlOutput::fill;
    wanted.userdata = this;
    SDL_AudioSpec obtained{};
    if (SDL_OpenAudio(&wanted, &obtained) != 0) return false;
    open_ = true;
    if (obtained.format != AUDIO_S16SYS || obtained.channels != 2) return false;
    // A device at another rate gets mixed at its rate rather than resampled twice.
    rate_ = obtained.freq;
    mixer_.setRate(rate_);
    SDL_PauseAudio(0);
    return true;
  }

 private:
  static void fill(void *self, Uint8 *stream, int bytes) {
    static_cast<SdlOutput *>(self)->mixer_.mixS16(reinterpret_cast<std::int16_t *>(stream), bytes / 4);
  }

  Mixer &mixer_;
  int rate_ = 0;
  bool open_ = false;
};

}  // namespace

std::unique_ptr<Output> openSdlOutput(Mixer &mixer, int rate) {
  auto output = std::make_unique<SdlOutput>(mixer);
  if (!output->open(rate)) return nullptr;
  return output;
}

}  // namespace tracksound
