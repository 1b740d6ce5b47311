// SPDX-License-Identifier: MIT
#include "mixer.h"

#include "module_player.h"
#include "stream_player.h"

#include <algorithm>
#include <array>
#include <cmath>

namespace tracksound {
namespace {

// Cuts each request into blocks of at most 256 frames. Under the state lock, a block is summed
// from the modules and streams, clipped, copied to the mono history and counted on the clock; the
// lock is then taken afresh to run the callbacks the block queued. The clock ties the rest
// together: starting, stopping, position and spectrum all compare the frame heard with the frames
// mixed. Players live in two lists, are found by handle number, and leave as owned pointers for
// the caller to free.
thread_local bool mixing = false;
// Per thread, so reading it needs no lock; 0 on a thread that has neither mixed nor started a
// module.
thread_local std::int64_t heardAtMix = 0;

template <typename T>
std::unique_ptr<T> takeOut(std::vector<std::unique_ptr<T>> &list, const T *item) {
  const auto it = std::find_if(list.begin(), list.end(), [&](const auto &p) { return p.get() == item; });
  if (it == list.end()) {
    return nullptr;
  }
  // Moved out before the erase, which then destroys only an empty pointer.
  std::unique_ptr<T> taken = std::move(*it);
  list.erase(it);
  return taken;
}

// Compares handle numbers and never dereferences `handle`, so a stale one simply matches nothing.
template <typename T>
T *find(const std::vector<std::unique_ptr<T>> &list, const void *handle) {
  if (handle == nullptr) {
    return nullptr;
  }
  const auto it = std::find_if(list.begin(), list.end(), [&](const auto &p) { return toHandle(p.get()) == handle; });
  return it == list.end() ? nullptr : it->get();
}

}  // namespace

std::int64_t heardWhenMixing() { return heardAtMix; }

Mixer::Mixer() : history_(kHistoryFrames), scratch_(kMixBlockFrames * 2) {}

Mixer::~Mixer() = default;

void Mixer::setRate(int rate, Listener listener) {
  MutexLock lock(state_);
  rate_ = rate;
  listener_ = listener;
  clock_.reset();
}

void Mixer::anchorHeard(std::int64_t frame, HeardClock::Clock::time_point when, bool running, std::int64_t maxAhead) {
  MutexLock lock(state_);
  clock_.anchor(frame, when, running, maxAhead);
}

void Mixer::stopModule(ModulePlayer &module) {
  if (listener_ == Listener::Clock) {
    // Read once, so that the timeline and the callback queue are cut at the same frame.
    const std::int64_t heard = heardFrame();
    module.stopHeardAt(heard);
    callbacks_.dropAfter(module, heard);
  } else {
    module.stop();
  }
}

// heardFrame() frames are heard: the last of them is the one before it. A row that
// starts on heardFrame() itself, mixed ahead, is not heard yet.
std::int64_t Mixer::positionFrame() const {
  const std::int64_t callbackFrame = callbackHeardFrame();
  return callbackFrame >= 0 ? callbackFrame : heardFrame() - 1;
}

// With 1000 frames mixed and 400 heard, a Clock listener gives start 400, and the 600 left are
// rendered as 256, 256 and 88. For other listeners start equals mixedFrames() and the loop does
// nothing. The old triggers must go before the loop, since it queues new ones for these same
// frames.
void Mixer::startModule(ModulePlayer &module) {
  heardAtMix = heardFrame();
  const std::int64_t start = startFrame();
  callbacks_.dropAfter(module, start);  // of the position it leaves, where that is re-mixed
  module.startAt(start);
  // Mixed already without it, and heard by nobody: its part of them is skipped.
  for (std::int64_t left = mixedFrames() - start; left > 0;) {
    const int n = static_cast<int>(std::min<std::int64_t>(left, kMixBlockFrames));
    module.renderAdd(nullptr, scratch_.data(), n, rate_, callbacks_.triggers());
    left -= n;
  }
}

bool Mixer::onMixingThread() { return mixing; }

void Mixer::mixFloat(float *stereo, int frames) {
  // `outer` is initialised before the constructor body sets the flag, so a nested mix leaves it
  // set and only the outermost clears it.
  struct Mixing {
    bool outer = !mixing;
    Mixing() { mixing = true; }
    ~Mixing() { mixing = !outer; }
  } scope;
  // Offsets in std::ptrdiff_t: twice a frame count above 2^30 is no int.
  for (std::ptrdiff_t done = 0; done < frames;) {
    const int n = static_cast<int>(std::min<std::ptrdiff_t>(kMixBlockFrames, frames - done));
    float *block = stereo + 2 * done;
    {
      MutexLock lock(state_);
      try {
        mixBlock(block, n);
      } catch (...) {  // nothing may unwind into the device's thread: a silent block instead
        std::fill(block, block + 2 * n, 0.0f);
      }
      // Counted even when the block fell back to silence, because the output receives those frames
      // all the same.
      clock_.mixed(n);
    }
    {
      MutexLock lock(state_);
      callbacks_.run(state_);
    }
    done += n;
  }
}

// The float block is the caller's own, on its stack: two threads may mix at once.
void Mixer::mixS16(std::int16_t *stereo, int frames) {
  std::array<float, kMixBlockFrames * 2> block;
  for (std::ptrdiff_t done = 0; done < frames;) {
    const int n = static_cast<int>(std::min<std::ptrdiff_t>(kMixBlockFrames, frames - done));
    // At most one block per call, so callbacks run between blocks here too.
    mixFloat(block.data(), n);
    std::int16_t *out = stereo + 2 * done;
    // Scaled by 32768 so 16-bit sources come out bit for bit; +1.0 clips to 32767.
    for (int i = 0; i < 2 * n; ++i) {
      const long sample = std::lrint(block[static_cast<std::size_t>(i)] * 32768.0f);
      // Clamped while still a long: 32768 cast straight to 16 bits would wrap to -32768.
      out[i] = static_cast<std::int16_t>(std::clamp(sample, -32768L, 32767L));
    }
    done += n;
  }
}

// Sum, then clip once; what is kept for the spectrum is what is heard.
void Mixer::mixBlock(float *stereo, int frames) {
  heardAtMix = heardFrame();
  std::fill(stereo, stereo + 2 * frames, 0.0f);
  for (auto &module : modules_) {
    module->renderAdd(stereo, scratch_.data(), frames, rate_, callbacks_.triggers());
  }
  // mixFloat counts the block only afterwards, so this is the number of its first frame.
  const std::int64_t heardFrom = clock_.mixedFrames();
  for (auto &stream : streams_) {
    stream->mixAdd(stereo, frames, rate_, heardFrom, listener_ == Listener::OnDemand);
  }
  for (int i = 0; i < 2 * frames; ++i) {
    stereo[i] = std::min(std::max(stereo[i], -1.0f), 1.0f);
  }
  // The history wraps at most once per block: two straight runs, no test per frame.
  const auto total = static_cast<std::size_t>(frames);
  const auto pos = static_cast<std::size_t>(heardFrom) % kHistoryFrames;
  // At pos 131000 of 131072, a block of 256 puts 72 samples at the end and 184 from index 0.
  const std::size_t first = std::min(total, kHistoryFrames - pos);
  float *history = history_.data();
  for (std::size_t i = 0; i < first; ++i) {
    history[pos + i] = 0.5f * (stereo[2 * i] + stereo[2 * i + 1]);
  }
  for (std::size_t i = first; i < total; ++i) {
    history[i - first] = 0.5f * (stereo[2 * i] + stereo[2 * i + 1]);
  }
}

FMUSIC_MODULE *toHandle(const ModulePlayer *m) { return reinterpret_cast<FMUSIC_MODULE *>(m->handle()); }
FSOUND_STREAM *toHandle(const StreamPlayer *s) { return reinterpret_cast<FSOUND_STREAM *>(s->handle()); }

ModulePlayer *Mixer::addModule(std::unique_ptr<ModulePlayer> module) {
  // Counting starts at 1, so no handle is null, and modules and streams share the count, so
  // neither's handle finds the other.
  module->setHandle(++lastHandle_);
  modules_.push_back(std::move(module));
  return modules_.back().get();
}

ModulePlayer *Mixer::findModule(const void *handle) const { return find(modules_, handle); }

void Mixer::waitForCallbacks(ModulePlayer *module) {
  if (onMixingThread()) {
    return;  // a callback of it is this very call's caller
  }
  callbacks_.waitFor(module, state_);
}

// Out of the list first: the wait may let go of the lock, and a mix running then must not render
// the module or queue more triggers for it. `taken` keeps the player alive meanwhile.
std::unique_ptr<ModulePlayer> Mixer::removeModule(ModulePlayer *module) {
  std::unique_ptr<ModulePlayer> taken = takeOut(modules_, module);
  callbacks_.forget(module);
  waitForCallbacks(module);
  return taken;
}

StreamPlayer *Mixer::addStream(std::unique_ptr<StreamPlayer> stream) {
  stream->setHandle(++lastHandle_);
  streams_.push_back(std::move(stream));
  return streams_.back().get();
}

StreamPlayer *Mixer::findStream(const void *handle) const { return find(streams_, handle); }

std::unique_ptr<StreamPlayer> Mixer::removeStream(StreamPlayer *stream) { return takeOut(streams_, stream); }

StreamPlayer *Mixer::streamOnChannel(int channel) const {
  for (auto &s : streams_) {
    if (s->channel() == channel) {
      return s.get();
    }
  }
  return nullptr;
}

// Only picks the channel; storing it in the stream is left to the caller. With 0 and 1 taken, -1
// gives 2. The early return also keeps a stream from stopping itself when it asks for the channel
// it has.
int Mixer::claimChannel(StreamPlayer *stream, int requested, int channelCount) {
  if (stream->channel() >= 0 && (requested < 0 || requested == stream->channel())) {
    return stream->channel();
  }
  int channel = requested;
  if (channel < 0) {
    for (channel = 0; channel < channelCount && streamOnChannel(channel) != nullptr; ++channel) {
    }
    if (channel == channelCount) {
      return -1;
    }
  } else if (StreamPlayer *other = streamOnChannel(channel)) {
    other->stopPlaying();
  }
  return channel;
}

void Mixer::takeAll(std::vector<std::unique_ptr<ModulePlayer>> &modules,
                    std::vector<std::unique_ptr<StreamPlayer>> &streams) {
  modules = std::move(modules_);
  streams = std::move(streams_);
  // A moved-from vector has no guaranteed content, so both are emptied explicitly.
  modules_.clear();
  streams_.clear();
  callbacks_.clear();
  std::fill(history_.begin(), history_.end(), 0.0f);
  clock_.reset();
}

void Mixer::afterFork() { callbacks_.afterFork(); }

void Mixer::copyHistory(float *out) const {
  const std::int64_t end = heardFrame();
  const std::int64_t oldestKept = mixedFrames() - static_cast<std::int64_t>(kHistoryFrames);
  for (int i = 0; i < kSpectrumWindow; ++i) {
    const std::int64_t frame = end - kSpectrumWindow + i;
    // With 1000 frames heard, the first 24 samples fall before frame 0 and are silent. That test
    // must precede the modulo, as a negative frame cast to size_t would index an unrelated sample.
    out[i] = frame < 0 || frame < oldestKept ? 0.0f : history_[static_cast<std::size_t>(frame) % kHistoryFrames];
  }
}

}  // namespace tracksound
