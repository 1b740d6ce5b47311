// Sums every playing module and stream into one float mix, clips it once at
// the output, keeps the last mixed samples for the spectrum, and runs
// instrument callbacks after each block outside the lock.
#pragma once

#include "tracksound.h"

#include <array>
#include <chrono>
#include <condition_variable>
#include <cstdint>
#include <limits>
#include <memory>
#include <mutex>
#include <thread>
#include <vector>

namespace tracksound {

class ModulePlayer;
class StreamPlayer;

// Frames per mixing block: how long the lock is held at a time and how often callbacks run.
// Rows are found inside a block (players stop at each row's end), not by it.
constexpr int kMixBlockFrames = 256;
constexpr int kSpectrumWindow = 1024;
// Mono samples kept for the spectrum: enough to reach the frame heard behind
// any output's buffering (three seconds at 44.1 kHz).
constexpr std::size_t kHistoryFrames = std::size_t{1} << 17;

struct InstrumentTrigger {
  ModulePlayer *module;
  unsigned char instrument;  // 0-based
  std::int64_t heardAt;      // output frame at which the note is heard
};

// Output frames since the output opened: what has been mixed, and where the
// listener is. The listener's frame comes from the output: an anchor it sets
// whenever it hands frames on, advanced by the clock while the output plays.
class HeardClock {
 public:
  using Clock = std::chrono::steady_clock;

  void reset();
  // The listener is at `frame` at `when`; while `running` it moves on with the
  // clock, but never more than `maxAhead` frames past `frame`.
  void anchor(std::int64_t frame, Clock::time_point when, bool running, std::int64_t maxAhead);
  void mixed(int frames) { mixed_ += frames; }
  std::int64_t mixedFrames() const { return mixed_; }
  // Never beyond what was mixed, never backwards.
  std::int64_t heardFrame(int rate) const;

 private:
  std::int64_t mixed_ = 0;
  std::int64_t anchorFrame_ = 0;
  Clock::time_point anchorTime_{};
  bool running_ = false;
  std::int64_t maxAhead_ = 0;
  mutable std::int64_t floor_ = 0;
};

class Mixer {
 public:
  Mixer();
  ~Mixer();
  Mixer(const Mixer &) = delete;
  Mixer &operator=(const Mixer &) = delete;

  // Guards the players' lists and every player's playing state.
  std::mutex &mutex() { return mutex_; }

  // Fills `frames` interleaved stereo frames. One thread at a time: the output's
  // own, or the one its own lock lets in.
  void mixFloat(float *stereo, int frames);
  void mixS16(std::int16_t *stereo, int frames);

  // Who listens to an output, which decides what becomes of the frames mixed ahead.
  enum class Listener {
    Device,    // a device that plays them all, and must be kept up with
    Clock,     // nobody: they may be mixed again, and a song started now is heard now
    OnDemand,  // whoever asks for frames: nothing is mixed ahead, and a stream's
               // decoder is waited for rather than played as silence
  };
  // Set by the output before it starts pulling; starts the frame count afresh.
  void setRate(int rate, Listener listener = Listener::Device);
  int rate() const { return rate_; }

  // Outputs tell where the listener is: `frame` heard at `when`, moving on with
  // the clock while `running`, up to `maxAhead` frames further. Takes the lock.
  void anchorHeard(std::int64_t frame, HeardClock::Clock::time_point when, bool running,
                   std::int64_t maxAhead = std::numeric_limits<std::int64_t>::max());
  // Caller holds mutex().
  std::int64_t heardFrame() const { return clock_.heardFrame(rate_); }
  std::int64_t mixedFrames() const { return clock_.mixedFrames(); }
  // The output frame at which something started now is heard first. Caller holds mutex().
  std::int64_t startFrame() const { return listener_ == Listener::Clock ? heardFrame() : mixedFrames(); }

  // Everything below: caller holds mutex().
  // Starts `module` (from its current position) so that it is heard from
  // startFrame(): where the frames up to there are unheard, its first ones are
  // mixed at once and dropped.
  void startModule(ModulePlayer &module);
  // Stops `module`; where what was mixed ahead is heard by nobody, its position
  // stays the one heard now.
  void stopModule(ModulePlayer &module);
  // The frame whose position a call reports: inside a callback, that of its
  // note; elsewhere the last one heard.
  std::int64_t positionFrame() const;
  // Gives the player its handle, never given before.
  ModulePlayer *addModule(std::unique_ptr<ModulePlayer> module);
  ModulePlayer *findModule(const void *handle) const;  // null when not live
  // Takes the module out and drops its pending callbacks; the caller frees it
  // after unlocking. Waits (on `lock`) while a callback of it is running on
  // another thread, so the handle stays valid for the callback's whole run.
  std::unique_ptr<ModulePlayer> removeModule(ModulePlayer *module, std::unique_lock<std::mutex> &lock);
  // Waits until no callback of `module` runs on another thread.
  void waitForCallbacks(ModulePlayer *module, std::unique_lock<std::mutex> &lock);

  StreamPlayer *addStream(std::unique_ptr<StreamPlayer> stream);
  StreamPlayer *findStream(const void *handle) const;  // null when not live
  std::unique_ptr<StreamPlayer> removeStream(StreamPlayer *stream);
  // Channel for a stream: `requested` or, for -1, the lowest free one below
  // `channelCount`; a stream already on a requested channel loses it. -1 when none.
  int claimChannel(StreamPlayer *stream, int requested, int channelCount);

  // Everything out, for shutdown; the caller frees them after unlocking.
  void takeAll(std::vector<std::unique_ptr<ModulePlayer>> &modules,
               std::vector<std::unique_ptr<StreamPlayer>> &streams);

  // Whether the caller is mixing right now, or running a callback from the mix.
  static bool onMixingThread();

  // In the child of a fork, after takeAll: forgets any callback the parent's
  // mixing thread was running. Caller holds mutex().
  void afterFork();

  // The kSpectrumWindow mono samples that end at the frame heard now, oldest
  // first; silence for what was never mixed or is no longer kept. Caller holds mutex().
  void copyHistory(float *out) const;

 private:
  void mixBlock(float *stereo, int frames);  // under mutex_
  void runCallbacks();
  // Forgets the module's callbacks not yet run for notes heard after `frame`: mixed ahead
  // and dropped by a stop or a move, they are never heard.
  void dropCallbacksAfter(const ModulePlayer &module, std::int64_t frame);

  mutable std::mutex mutex_;
  std::uintptr_t lastHandle_ = 0;
  std::condition_variable callbackDone_;
  int rate_ = 44100;
  Listener listener_ = Listener::Device;
  HeardClock clock_;
  std::vector<std::unique_ptr<ModulePlayer>> modules_;
  std::vector<std::unique_ptr<StreamPlayer>> streams_;
  std::vector<InstrumentTrigger> triggers_;  // collected by the last block
  std::size_t nextTrigger_ = 0;
  ModulePlayer *runningCallbackOf_ = nullptr;
  std::vector<float> history_;  // mixed frame f at f % kHistoryFrames
  std::vector<float> scratch_;  // one module's block before it is summed
};

// Inside an instrument callback on this thread: the output frame at which its
// note is heard; -1 elsewhere.
std::int64_t callbackHeardFrame();

// While this thread mixes (or starts a module): the frame the listener had reached
// when it began. What was mixed for before it is heard, and need not be kept.
std::int64_t heardWhenMixing();

// Handles are numbers from a count that never repeats, not the players'
// addresses: a freed handle stays stale when the allocator gives its memory to
// a new player. The mixer's lists map live handles to players.
FMUSIC_MODULE *toHandle(const ModulePlayer *m);
FSOUND_STREAM *toHandle(const StreamPlayer *s);

}  // namespace tracksound
