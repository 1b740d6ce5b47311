// SPDX-License-Identifier: MIT
#include "stream_player.h"

#include <pthread.h>

#include <algorithm>
#include <cmath>
#include <limits>

namespace tracksound {
namespace {

constexpr std::size_t kRingFrames = 32768;  // about 0.7 s at 44.1 kHz
constexpr std::size_t kDecodeFrames = 4096;
// Far above full scale, yet small enough that sums and interpolation stay finite.
constexpr float kSampleLimit = 1000.0f;

// A damaged float file may hold NaN or infinite samples, which would poison the whole mix
// and its spectrum: they play as silence, and absurd values are held to kSampleLimit.
float playable(float sample) { return std::isfinite(sample) ? std::clamp(sample, -kSampleLimit, kSampleLimit) : 0.0f; }

}  // namespace

StreamPlayer::StreamPlayer(std::unique_ptr<Decoder> decoder, bool mono)
    : decoder_(std::move(decoder)),
      outChannels_(mono || decoder_->channels() == 1 ? 1 : 2),
      rate_(decoder_->rate()),
      length_(decoder_->frames()),
      ring_(kRingFrames * static_cast<std::size_t>(outChannels_)),
      // Here, where running out of memory fails the open with 12: the worker allocates nothing.
      raw_(kDecodeFrames * static_cast<std::size_t>(decoder_->channels())),
      folded_(kDecodeFrames * static_cast<std::size_t>(outChannels_)) {
  worker_ = std::thread([this] { work(); });
}

StreamPlayer::~StreamPlayer() {
  {
    MutexLock lock(mutex_);
    quit_ = true;
  }
  wake_.notify_all();
  filled_.notify_all();
  worker_.join();
}

// At the end, whether the worker has found it yet or not, a play starts over.
void StreamPlayer::startPlaying(int channel) {
  MutexLock lock(mutex_);
  if (position_ >= length_ || (endOfFile_ && count_ == 0 && pendingSeek_ < 0)) {
    seekTo(0);
  }
  if (channel_ < 0) {
    heard_.clear();
  }
  channel_ = channel;
}

// What was mixed ahead is dropped with the channel: the time is where mixing stopped.
void StreamPlayer::stopPlaying() {
  channel_ = -1;
  heard_.clear();
}

int StreamPlayer::lengthMs() const { return toMs(length_); }

int StreamPlayer::timeMs(std::int64_t heard) const {
  if (!heard_.empty()) {
    return toMs(static_cast<std::int64_t>(heard_.fileAt(heard)));
  }
  MutexLock lock(mutex_);
  return toMs(position_);
}

// Only a header's tiny rate makes a stream outlast an int of milliseconds (24 days):
// such times read the largest int rather than wrapping to negative ones.
int StreamPlayer::toMs(std::int64_t frames) const {
  return static_cast<int>(std::min<std::int64_t>(frames * 1000 / rate_, std::numeric_limits<int>::max()));
}

// The first frame at or after the time asked for, so the time reads back unchanged.
bool StreamPlayer::setTimeMs(int ms) {
  if (ms < 0 || ms > lengthMs()) {
    return false;
  }
  const std::int64_t frame = std::min(length_, (static_cast<std::int64_t>(ms) * rate_ + 999) / 1000);
  MutexLock lock(mutex_);
  seekTo(frame);
  heard_.clear();
  return true;
}

void StreamPlayer::seekTo(std::int64_t frame) {
  head_ = count_ = 0;
  position_ = frame;
  fraction_ = 0.0;
  pendingSeek_ = frame;
  ++generation_;
  endOfFile_ = false;
  wake_.notify_all();
}

// Linear interpolation between the frame at the head and the next one.
void StreamPlayer::mixAdd(float *stereo, int frames, int mixRate, std::int64_t firstFrame, bool waitForDecoder) {
  if (channel_ < 0) {
    return;
  }
  MutexLock lock(mutex_);
  const double fileStart = static_cast<double>(position_) + fraction_;
  const double step = static_cast<double>(rate_) / mixRate;
  const std::size_t capacity = ringFrames();
  const auto channels = static_cast<std::size_t>(outChannels_);
  bool draining = endOfFile_ && pendingSeek_ < 0;
  for (int i = 0; i < frames; ++i) {
    if (count_ < 2 && !draining) {
      if (!waitForDecoder) {
        break;  // the worker is behind: silence, time stands still
      }
      wake_.notify_one();
      while (!(count_ >= 2 || (endOfFile_ && pendingSeek_ < 0) || quit_)) {
        mutex_.wait(filled_);
      }
      draining = endOfFile_ && pendingSeek_ < 0;
      if (count_ < 2 && !draining) {
        break;
      }
    }
    if (count_ == 0) {
      break;
    }
    const float *a = &ring_[head_ * channels];
    const float *b = count_ >= 2 ? &ring_[((head_ + 1) % capacity) * channels] : a;
    const auto t = static_cast<float>(fraction_);
    const float left = a[0] + (b[0] - a[0]) * t;
    const float right = channels == 2 ? a[1] + (b[1] - a[1]) * t : left;
    stereo[2 * i] += left;
    stereo[2 * i + 1] += right;
    fraction_ += step;
    while (fraction_ >= 1.0 && count_ > 0) {
      head_ = (head_ + 1) % capacity;
      --count_;
      ++position_;
      fraction_ -= 1.0;
    }
  }
  heard_.push({firstFrame, firstFrame + frames, fileStart, static_cast<double>(position_) + fraction_});
  if (draining && count_ == 0) {
    channel_ = -1;  // played to its end
  }
  const bool roomToDecode = capacity - count_ >= kDecodeFrames;
  lock.unlock();
  if (roomToDecode && !draining) {
    wake_.notify_one();
  }
}

void StreamPlayer::work() {
  pthread_setname_np(pthread_self(), "tracksound io");
  const auto inChannels = static_cast<std::size_t>(decoder_->channels());
  const auto outChannels = static_cast<std::size_t>(outChannels_);
  std::vector<float> &raw = raw_;
  std::vector<float> &folded = folded_;

  MutexLock lock(mutex_);
  const std::size_t capacity = ringFrames();
  while (!quit_) {
    if (pendingSeek_ >= 0) {
      const std::int64_t frame = pendingSeek_;
      const std::uint64_t generation = generation_;
      pendingSeek_ = -1;
      lock.unlock();
      const bool ok = decoder_->seek(frame);
      lock.lock();
      if (generation == generation_ && !ok) {
        endOfFile_ = true;
        filled_.notify_all();
      }
      continue;
    }
    if (endOfFile_ || capacity - count_ < kDecodeFrames) {
      mutex_.wait(wake_);
      continue;
    }
    const std::uint64_t generation = generation_;
    lock.unlock();
    const long got = decoder_->read(raw.data(), static_cast<long>(kDecodeFrames));
    const auto n = static_cast<std::size_t>(std::max(got, 0L));
    for (std::size_t f = 0; f < n; ++f) {
      const float *in = &raw[f * inChannels];
      float *out = &folded[f * outChannels];
      if (outChannels == 1) {
        float sum = 0.0f;
        for (std::size_t c = 0; c < inChannels; ++c) {
          sum += playable(in[c]);
        }
        out[0] = sum / static_cast<float>(inChannels);
      } else {
        out[0] = playable(in[0]);
        out[1] = playable(in[1]);
      }
    }
    lock.lock();
    if (generation != generation_ || pendingSeek_ >= 0) {
      continue;  // a seek made this block stale
    }
    if (n == 0) {
      endOfFile_ = true;
      filled_.notify_all();
      continue;
    }
    for (std::size_t f = 0; f < n; ++f) {
      const std::size_t slot = (head_ + count_ + f) % capacity;
      std::copy_n(&folded[f * outChannels], outChannels, &ring_[slot * outChannels]);
    }
    count_ += n;
    filled_.notify_all();
  }
}

}  // namespace tracksound
