// SPDX-License-Identifier: MIT
// One open audio stream: a worker thread decodes ahead into a ring, and the
// mixing thread only copies out of that ring, so it never touches the file nor
// takes a lock held during file work. While the decoder is behind it plays
// silence, except on the manual output, where it waits for the decoder.
#pragma once

#include "decoder.h"
#include "mixer.h"
#include "mutex.h"
#include "play_timeline.h"
#include "thread_annotations.h"

#include <condition_variable>
#include <cstdint>
#include <memory>
#include <thread>
#include <vector>

namespace tracksound {

class StreamPlayer {
 public:
  // `mono` folds every channel into one.
  StreamPlayer(std::unique_ptr<Decoder> decoder, bool mono);
  ~StreamPlayer();  // stops and joins the worker
  StreamPlayer(const StreamPlayer &) = delete;
  StreamPlayer &operator=(const StreamPlayer &) = delete;

  // Set once by the mixer before the player is shared; read from any thread after.
  void setHandle(std::uintptr_t handle) { handle_ = handle; }
  std::uintptr_t handle() const { return handle_; }

  // Caller holds the mixer's state lock for all of these (unnamed here, as for a module).
  int channel() const { return channel_; }
  // From the current position; from the start when it had played to its end.
  void startPlaying(int channel) EXCLUDES(mutex_);
  void stopPlaying();
  int lengthMs() const;
  // The time heard at output frame `heard`.
  int timeMs(std::int64_t heard) const EXCLUDES(mutex_);
  bool setTimeMs(int ms) EXCLUDES(mutex_);  // false outside 0..length

  // Mixing thread: adds `frames` stereo frames at `mixRate`, heard from output
  // frame `firstFrame`. When the worker has not caught up, plays silence (without
  // moving on), or waits for it where `waitForDecoder` (no device to keep up with).
  void mixAdd(float *stereo, int frames, int mixRate, std::int64_t firstFrame, bool waitForDecoder) EXCLUDES(mutex_);

 private:
  void work() EXCLUDES(mutex_);
  void seekTo(std::int64_t frame) REQUIRES(mutex_);
  int toMs(std::int64_t frames) const;
  std::size_t ringFrames() const REQUIRES(mutex_) { return ring_.size() / static_cast<std::size_t>(outChannels_); }

  std::unique_ptr<Decoder> decoder_;  // the worker's alone once it runs
  const int outChannels_;             // 1 or 2
  const int rate_;
  const std::int64_t length_;

  std::uintptr_t handle_ = 0;
  int channel_ = -1;    // the mixer's state lock
  PlayTimeline heard_;  // the mixer's state lock

  // Never held during file work; taken under the mixer's state lock, never before it.
  mutable Mutex mutex_ ACQUIRED_AFTER(Mixer::state_);
  std::condition_variable wake_;
  std::condition_variable filled_;  // the worker added frames or reached the end
  std::vector<float> ring_ GUARDED_BY(mutex_);
  std::vector<float> raw_;                        // the worker's: decoded frames as the file has them
  std::vector<float> folded_;                     // the worker's: the same in the ring's channels
  std::size_t head_ GUARDED_BY(mutex_) = 0;       // first stored frame
  std::size_t count_ GUARDED_BY(mutex_) = 0;      // stored frames
  std::int64_t position_ GUARDED_BY(mutex_) = 0;  // file frame at the ring's head: frames heard
  double fraction_ GUARDED_BY(mutex_) = 0.0;      // between position_ and the next frame
  std::int64_t pendingSeek_ GUARDED_BY(mutex_) = -1;
  // Bumped by every seek: older decoded blocks are dropped.
  std::uint64_t generation_ GUARDED_BY(mutex_) = 0;
  bool endOfFile_ GUARDED_BY(mutex_) = false;
  bool quit_ GUARDED_BY(mutex_) = false;

  std::thread worker_;
};

}  // namespace tracksound
