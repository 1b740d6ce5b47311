// Sums every playing module and stream into one float mix, clips it once at
// the output, keeps the last mixed samples for the spectrum, and runs
// instrument callbacks after each block outside the lock.
#pragma once

#include <array>
#include <condition_variable>
#include <cstdint>
#include <memory>
#include <mutex>
#include <thread>
#include <vector>

#include "tracksound.h"

namespace tracksound {

class ModulePlayer;
class StreamPlayer;

// Frames per mixing block: short enough that no module row passes unseen.
constexpr int kMixBlockFrames = 256;
constexpr int kSpectrumWindow = 1024;

struct InstrumentTrigger {
  ModulePlayer *module;
  unsigned char instrument;  // 0-based
};

class Mixer {
 public:
  Mixer();
  ~Mixer();
  Mixer(const Mixer &) = delete;
  Mixer &operator=(const Mixer &) = delete;

  // Guards the players' lists and every player's playing state.
  std::mutex &mutex() { return mutex_; }

  // Mixing thread only. Fills `frames` interleaved stereo frames.
  void mixFloat(float *stereo, int frames);
  void mixS16(std::int16_t *stereo, int frames);

  // Set by the output before its thread starts.
  void setRate(int rate) { rate_ = rate; }
  int rate() const { return rate_; }

  // Everything below: caller holds mutex().
  ModulePlayer *addModule(std::unique_ptr<ModulePlayer> module);
  bool hasModule(const void *handle) const;
  // Takes the module out and drops its pending callbacks; the caller frees it
  // after unlocking. Waits (on `lock`) while a callback of it is running on
  // another thread, so the handle stays valid for the callback's whole run.
  std::unique_ptr<ModulePlayer> removeModule(ModulePlayer *module, std::unique_lock<std::mutex> &lock);
  // Waits until no callback of `module` runs on another thread.
  void waitForCallbacks(ModulePlayer *module, std::unique_lock<std::mutex> &lock);

  StreamPlayer *addStream(std::unique_ptr<StreamPlayer> stream);
  bool hasStream(const void *handle) const;
  std::unique_ptr<StreamPlayer> removeStream(StreamPlayer *stream);
  // Channel for a stream: `requested` or, for -1, the lowest free one below
  // `channelCount`; a stream already on a requested channel loses it. -1 when none.
  int claimChannel(StreamPlayer *stream, int requested, int channelCount);

  // Everything out, for shutdown; the caller frees them after unlocking.
  void takeAll(std::vector<std::unique_ptr<ModulePlayer>> &modules,
               std::vector<std::unique_ptr<StreamPlayer>> &streams);

  // Whether the caller is the thread that mixes (and runs callbacks). Caller holds mutex().
  bool onMixingThread() const { return std::this_thread::get_id() == mixingThread_; }

  // The last kSpectrumWindow mixed mono samples, oldest first.
  void copyHistory(float *out) const;

 private:
  void mixBlock(float *stereo, int frames);  // under mutex_
  void runCallbacks();

  mutable std::mutex mutex_;
  std::condition_variable callbackDone_;
  int rate_ = 44100;
  std::vector<std::unique_ptr<ModulePlayer>> modules_;
  std::vector<std::unique_ptr<StreamPlayer>> streams_;
  std::vector<InstrumentTrigger> triggers_;  // collected by the last block
  std::size_t nextTrigger_ = 0;
  ModulePlayer *runningCallbackOf_ = nullptr;
  std::thread::id mixingThread_;
  std::array<float, kSpectrumWindow> history_{};
  std::size_t historyPos_ = 0;
  std::vector<float> scratch_;  // one module's block before it is summed
  std::array<float, kMixBlockFrames * 2> block_{};
};

// Handles are the players themselves; the mixer's lists tell live from stale.
inline FMUSIC_MODULE *toHandle(ModulePlayer *m) { return reinterpret_cast<FMUSIC_MODULE *>(m); }
inline FSOUND_STREAM *toHandle(StreamPlayer *s) { return reinterpret_cast<FSOUND_STREAM *>(s); }

}  // namespace tracksound
