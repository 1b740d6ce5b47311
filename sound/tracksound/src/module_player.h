// One loaded music module: playback state over libopenmpt, the position being
// heard, master volume, and the instrument triggers of each row played.
#pragma once

#include <array>
#include <cstdint>
#include <memory>
#include <vector>

#include "mixer.h"
#include "tracksound.h"

namespace openmpt {
class module;
}

namespace tracksound {

class ModulePlayer {
 public:
  explicit ModulePlayer(std::unique_ptr<openmpt::module> module);
  ~ModulePlayer();

  // All members: caller holds the mixer's mutex.
  void play();
  void stop() { playing_ = false; }
  bool playing() const { return playing_; }
  void setLooping(bool looping);
  int order() const { return order_; }
  int row() const { return row_; }
  int numOrders() const;
  bool setOrder(int order);  // false when out of range
  void setVolume(int volume) { gain_ = static_cast<float>(volume) / 256.0f; }
  void setCallback(int instrument, FMUSIC_CALLBACK callback) { callbacks_[instrument] = callback; }
  FMUSIC_CALLBACK callback(int instrument) const { return callbacks_[instrument]; }

  // Mixing thread: adds `frames` of this module at `rate` into `mix`, using
  // `scratch` (2 * frames floats), and appends the notes of every row begun.
  void renderAdd(float *mix, float *scratch, int frames, int rate, std::vector<InstrumentTrigger> &triggers);

 private:
  void scanRow(std::vector<InstrumentTrigger> &triggers);
  void resetChannels();

  std::unique_ptr<openmpt::module> module_;
  bool playing_ = false;
  float gain_ = 1.0f;
  int order_ = 0;
  int row_ = 0;
  int scannedOrder_ = -1;  // the row whose notes were last reported
  int scannedRow_ = -1;
  std::vector<std::uint8_t> lastInstrument_;  // per channel, 1-based, 0 = none yet
  std::array<FMUSIC_CALLBACK, 256> callbacks_{};
};

}  // namespace tracksound
