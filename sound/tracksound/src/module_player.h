// SPDX-License-Identifier: MIT
// One loaded music module: playback state over libopenmpt, where each row
// starts in output frames, master volume, and the instrument triggers of each
// row played.
#pragma once

#include "instrument_trigger.h"
#include "row_timeline.h"
#include "tempo_model.h"
#include "tracksound.h"

#include <array>
#include <cstdint>
#include <memory>
#include <vector>

namespace openmpt {
class module;
}

namespace tracksound {

class ModulePlayer {
 public:
  explicit ModulePlayer(std::unique_ptr<openmpt::module> module, TempoModel tempo = {});
  ~ModulePlayer();

  // All members: caller holds the mixer's state lock (the analysis cannot name whose it is from here).
  // From order 0, row 0; the mixer then starts it with startAt().
  void play();
  void stop() { playing_ = false; }
  // Stops, and forgets rows mixed for after `frame`: they will not be heard.
  void stopHeardAt(std::int64_t frame);
  bool playing() const { return playing_; }
  void setLooping(bool looping);
  // The position heard at output frame `heard`.
  int order(std::int64_t heard) const { return timeline_.at(heard).order; }
  int row(std::int64_t heard) const { return timeline_.at(heard).row; }
  int numOrders() const;
  // Row 0 of `order`, reported at once; false when out of range.
  bool setOrder(int order);
  // Its next rendered frame is heard at output frame `frame`.
  void startAt(std::int64_t frame) { nextFrame_ = frame; }
  void setVolume(int volume) { gain_ = static_cast<float>(volume) / 256.0f; }
  void setCallback(int instrument, FMUSIC_CALLBACK callback) { callbacks_[instrument] = callback; }
  FMUSIC_CALLBACK callback(int instrument) const { return callbacks_[instrument]; }
  // Set once by the mixer before the player is shared; read from any thread after.
  void setHandle(std::uintptr_t handle) { handle_ = handle; }
  std::uintptr_t handle() const { return handle_; }

  // Mixing thread: adds `frames` of this module at `rate` into `mix` (or drops
  // them when `mix` is null), using `scratch` (2 * frames floats), and appends
  // the notes of every row begun.
  void renderAdd(float *mix, float *scratch, int frames, int rate, std::vector<InstrumentTrigger> &triggers);

 private:
  std::size_t render(float *scratch, std::size_t frames, int rate, std::vector<InstrumentTrigger> &triggers);
  std::size_t framesBeforeRowEnd(int rate);
  double tickFrames(int rate) const;
  void rowBegun(std::int64_t frame, int rate, std::vector<InstrumentTrigger> &triggers);
  void readRowFlow(int rate);
  void scanRow(std::int64_t frame, std::vector<InstrumentTrigger> &triggers);
  void jumpedTo(int order);
  void resetChannels();

  std::unique_ptr<openmpt::module> module_;
  const TempoModel tempo_;
  std::uintptr_t handle_ = 0;
  bool playing_ = false;
  float gain_ = 1.0f;
  RowTimeline timeline_;
  std::int64_t nextFrame_ = 0;  // output frame of the next frame rendered
  int order_ = 0;               // last row rendered
  int row_ = 0;
  bool rowPending_ = true;      // jumped: the next frame rendered starts a row
  std::int64_t rowStart_ = 0;   // output frame where it began
  std::int64_t rowFrames_ = 0;  // its expected length; 0 when unknown
  // Whether it may be played again right after itself, the position unchanged: a pattern
  // loop, a jump or break, or the pattern's last row. Then reaching its expected end with
  // no new position is a new row; otherwise a longer row than expected.
  bool mayRepeat_ = false;
  std::vector<std::uint8_t> lastInstrument_;  // per channel, 1-based, 0 = none yet
  std::array<FMUSIC_CALLBACK, 256> callbacks_{};
};

}  // namespace tracksound
