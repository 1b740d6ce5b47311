// SPDX-License-Identifier: MIT
// Sums every playing module and stream into one float mix, clips it once at
// the output, keeps the last mixed samples for the spectrum, and runs
// instrument callbacks after each block outside the lock.
#pragma once

#include "callback_queue.h"
#include "heard_clock.h"
#include "mix_block.h"
#include "mutex.h"
#include "session.h"
#include "thread_annotations.h"
#include "tracksound.h"

#include <cstddef>
#include <cstdint>
#include <limits>
#include <memory>
#include <vector>

namespace tracksound {

class ModulePlayer;
class StreamPlayer;

// Mono samples kept for the spectrum: enough to reach the frame heard behind
// any output's own buffering (three seconds at 44.1 kHz). A user's latency
// beyond that leaves the spectrum reading silence.
constexpr std::size_t kHistoryFrames = std::size_t{1} << 17;

// The library's state lock is the mixer's, with everything it guards: the lists, the
// clock, the callbacks, the history and the session. The players' playing state is under
// it too, though from inside a player the analysis cannot name whose lock that is.
// Taken after Library::lifecycle and the manual output's render lock, before a stream's.
class Mixer {
 public:
  Mixer();
  ~Mixer();
  Mixer(const Mixer &) = delete;
  Mixer &operator=(const Mixer &) = delete;

  Mutex &state() const RETURN_CAPABILITY(state_) { return state_; }

  // What FSOUND_Init opened.
  Session session GUARDED_BY(state_);

  // Fills `frames` interleaved stereo frames. One thread at a time: the output's
  // own, or the one its own lock lets in.
  void mixFloat(float *stereo, int frames) EXCLUDES(state_);
  void mixS16(std::int16_t *stereo, int frames) EXCLUDES(state_);

  // Who listens to an output, which decides what becomes of the frames mixed ahead.
  enum class Listener {
    Device,    // a device that plays them all, and must be kept up with
    Clock,     // nobody: they may be mixed again, and a song started now is heard now
    OnDemand,  // whoever asks for frames: nothing is mixed ahead, and a stream's
               // decoder is waited for rather than played as silence
  };
  // Set by the output before it starts pulling; starts the frame count afresh.
  void setRate(int rate, Listener listener = Listener::Device) EXCLUDES(state_);
  int rate() const REQUIRES(state_) { return rate_; }

  // Outputs tell where the listener is: `frame` heard at `when`, moving on with
  // the clock while `running`, up to `maxAhead` frames further.
  void anchorHeard(std::int64_t frame, HeardClock::Clock::time_point when, bool running,
                   std::int64_t maxAhead = std::numeric_limits<std::int64_t>::max()) EXCLUDES(state_);
  std::int64_t heardFrame() const REQUIRES(state_) { return clock_.heardFrame(rate_); }
  std::int64_t mixedFrames() const REQUIRES(state_) { return clock_.mixedFrames(); }
  // The output frame at which something started now is heard first.
  std::int64_t startFrame() const REQUIRES(state_) {
    return listener_ == Listener::Clock ? heardFrame() : mixedFrames();
  }

  // Starts `module` (from its current position) so that it is heard from
  // startFrame(): where the frames up to there are unheard, its first ones are
  // mixed at once and dropped.
  void startModule(ModulePlayer &module) REQUIRES(state_);
  // Stops `module`; where what was mixed ahead is heard by nobody, its position
  // stays the one heard now.
  void stopModule(ModulePlayer &module) REQUIRES(state_);
  // The frame whose position a call reports: inside a callback, that of its
  // note; elsewhere the last one heard.
  std::int64_t positionFrame() const REQUIRES(state_);
  // Gives the player its handle, never given before.
  ModulePlayer *addModule(std::unique_ptr<ModulePlayer> module) REQUIRES(state_);
  ModulePlayer *findModule(const void *handle) const REQUIRES(state_);  // null when not live
  // Takes the module out and drops its pending callbacks; the caller frees it
  // after unlocking. Waits (letting go of the lock) while a callback of it is running on
  // another thread, so the handle stays valid for the callback's whole run.
  std::unique_ptr<ModulePlayer> removeModule(ModulePlayer *module) REQUIRES(state_);
  // Waits (letting go of the lock) until no callback of `module` runs on another thread.
  void waitForCallbacks(ModulePlayer *module) REQUIRES(state_);

  StreamPlayer *addStream(std::unique_ptr<StreamPlayer> stream) REQUIRES(state_);
  StreamPlayer *findStream(const void *handle) const REQUIRES(state_);  // null when not live
  std::unique_ptr<StreamPlayer> removeStream(StreamPlayer *stream) REQUIRES(state_);
  // Channel for a stream: `requested` or, for -1, the lowest free one below
  // `channelCount`; a stream already on a requested channel loses it. -1 when none.
  int claimChannel(StreamPlayer *stream, int requested, int channelCount) REQUIRES(state_);

  // Everything out, for shutdown; the caller frees them after unlocking.
  void takeAll(std::vector<std::unique_ptr<ModulePlayer>> &modules, std::vector<std::unique_ptr<StreamPlayer>> &streams)
      REQUIRES(state_);

  // Whether the caller is mixing right now, or running a callback from the mix.
  static bool onMixingThread();

  // In the child of a fork, after takeAll: forgets any callback the parent's
  // mixing thread was running.
  void afterFork() REQUIRES(state_);

  // The kSpectrumWindow mono samples that end at the frame heard now, oldest
  // first; silence for what was never mixed or is no longer kept.
  void copyHistory(float *out) const REQUIRES(state_);

 private:
  // They name the state lock in their lock order.
  friend struct Library;
  friend class StreamPlayer;

  void mixBlock(float *stereo, int frames) REQUIRES(state_);
  StreamPlayer *streamOnChannel(int channel) const REQUIRES(state_);

  mutable Mutex state_;
  std::uintptr_t lastHandle_ GUARDED_BY(state_) = 0;
  int rate_ GUARDED_BY(state_) = 44100;
  Listener listener_ GUARDED_BY(state_) = Listener::Device;
  HeardClock clock_ GUARDED_BY(state_);
  std::vector<std::unique_ptr<ModulePlayer>> modules_ GUARDED_BY(state_);
  std::vector<std::unique_ptr<StreamPlayer>> streams_ GUARDED_BY(state_);
  CallbackQueue callbacks_ GUARDED_BY(state_);
  std::vector<float> history_ GUARDED_BY(state_);  // mixed frame f at f % kHistoryFrames
  std::vector<float> scratch_ GUARDED_BY(state_);  // one module's block before it is summed
};

// Handles are numbers from a count that never repeats, not the players'
// addresses: a freed handle stays stale when the allocator gives its memory to
// a new player. The mixer's lists map live handles to players.
FMUSIC_MODULE *toHandle(const ModulePlayer *m);
FSOUND_STREAM *toHandle(const StreamPlayer *s);

}  // namespace tracksound
