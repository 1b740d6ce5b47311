// SPDX-License-Identifier: MIT
// The sound server's output (PulseAudio, or PipeWire's pulse server) through libpulse.
// The server says how far its listener is: each timing report gives the frame it
// played then, the second-furthest of the last half second's is believed (a report
// can only lag), and the clock carries it on between reports. So the buffer can be
// as long as a busy machine needs without the positions reported drifting from
// what is heard. A server that dies or stalls is left behind after a deadline, and
// the music goes on to nobody, on the clock, from the frame heard last.
#include "leading_report.h"
#include "mixer.h"
#include "mutex.h"
#include "output.h"
#include "thread_annotations.h"

#include <pthread.h>
#include <pulse/pulseaudio.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cmath>
#include <condition_variable>
#include <cstdint>
#include <thread>
#include <vector>

namespace tracksound {
namespace {

using Clock = std::chrono::steady_clock;

// What the server holds ahead of its listener: long enough that a busy machine
// does not starve it (bench/README.md has the figures), asked for in pieces of kRequestMs.
constexpr int kTargetMs = 150;
constexpr int kRequestMs = 20;
constexpr int kTimingMs = 20;
// How long connecting may take before the server counts as absent.
constexpr auto kConnectDeadline = std::chrono::seconds(2);
// No word from the server this long (neither a request for frames nor a timing report): it
// stalled. Longer than a fresh sink may hold the first frames before it plays them (up to 2 s).
constexpr auto kStallDeadline = std::chrono::seconds(3);
// After the server is gone, mixing runs this far ahead of the clock (as the silent output does).
constexpr double kLeadSeconds = 0.1;

class PulseOutput final : public Output {
 public:
  PulseOutput(Mixer &mixer, int rate) : mixer_(mixer), rate_(rate), extraFrames_(userLatencyMs() * rate / 1000) {}
  ~PulseOutput() override {
    {
      MutexLock lock(mutex_);
      quit_ = true;
    }
    wake_.notify_all();
    if (watchdog_.joinable()) {
      // exit() called from a callback ends up here on the mixing thread itself.
      if (watchdog_.get_id() == std::this_thread::get_id()) {
        watchdog_.detach();
      } else {
        watchdog_.join();
      }
    }
    leaveServer();
  }
  int rate() const override { return rate_; }
  long underruns() const override { return underflows_.load(); }

  bool open() {
    loop_ = pa_threaded_mainloop_new();
    if (loop_ == nullptr) {
      return false;
    }
    context_ = pa_context_new(pa_threaded_mainloop_get_api(loop_), "tracksound");
    if (context_ == nullptr) {
      return false;
    }
    pa_context_set_state_callback(context_, &PulseOutput::contextState, this);
    // No server started on our behalf: where none runs, SDL's device is the choice.
    if (pa_context_connect(context_, nullptr, PA_CONTEXT_NOAUTOSPAWN, nullptr) < 0) {
      return false;
    }
    if (pa_threaded_mainloop_start(loop_) < 0) {
      return false;
    }
    started_ = true;
    pa_threaded_mainloop_lock(loop_);
    const bool connected = waitLocked([this] {
      const pa_context_state_t state = pa_context_get_state(context_);
      return state == PA_CONTEXT_READY || !PA_CONTEXT_IS_GOOD(state);
    });
    const bool playing = connected && pa_context_get_state(context_) == PA_CONTEXT_READY && openStream();
    pa_threaded_mainloop_unlock(loop_);
    if (!playing) {
      return false;
    }
    watchdog_ = std::thread([this] { watch(); });
    return true;
  }

 private:
  // Under the loop's lock: polls (the lock let go between looks) until `done` or the deadline.
  template <typename Done>
  bool waitLocked(Done done) {
    const Clock::time_point deadline = Clock::now() + kConnectDeadline;
    while (!done()) {
      if (Clock::now() > deadline) {
        return false;
      }
      pa_threaded_mainloop_unlock(loop_);
      std::this_thread::sleep_for(std::chrono::milliseconds(1));
      pa_threaded_mainloop_lock(loop_);
    }
    return true;
  }

  bool openStream() {
    const pa_sample_spec format{PA_SAMPLE_S16NE, static_cast<std::uint32_t>(rate_), 2};
    stream_ = pa_stream_new(context_, "music", &format, nullptr);
    if (stream_ == nullptr) {
      return false;
    }
    pa_stream_set_state_callback(stream_, &PulseOutput::streamState, this);
    pa_stream_set_write_callback(stream_, &PulseOutput::writable, this);
    pa_stream_set_latency_update_callback(stream_, &PulseOutput::timingUpdated, this);
    pa_stream_set_underflow_callback(stream_, &PulseOutput::underflowed, this);
    const auto bytes = [&](int ms) {
      return static_cast<std::uint32_t>(pa_usec_to_bytes(ms * PA_USEC_PER_MSEC, &format));
    };
    pa_buffer_attr attr{};
    attr.maxlength = static_cast<std::uint32_t>(-1);
    attr.tlength = bytes(kTargetMs);
    attr.prebuf = static_cast<std::uint32_t>(-1);
    attr.minreq = bytes(kRequestMs);
    attr.fragsize = static_cast<std::uint32_t>(-1);
    // The whole path's latency is kTargetMs (PULSE_LATENCY_MSEC overrides it); the
    // position heard comes from the server's timing, whatever it granted.
    const auto flags = static_cast<pa_stream_flags_t>(PA_STREAM_AUTO_TIMING_UPDATE | PA_STREAM_ADJUST_LATENCY);
    mixer_.setRate(rate_);
    lastWord_ = Clock::now().time_since_epoch().count();
    if (pa_stream_connect_playback(stream_, nullptr, &attr, flags, nullptr, nullptr) < 0) {
      return false;
    }
    return waitLocked([this] {
             const pa_stream_state_t state = pa_stream_get_state(stream_);
             return state == PA_STREAM_READY || !PA_STREAM_IS_GOOD(state);
           }) &&
           pa_stream_get_state(stream_) == PA_STREAM_READY;
  }

  static void contextState(pa_context *, void *self) { static_cast<PulseOutput *>(self)->checkAlive(); }
  static void streamState(pa_stream *, void *self) { static_cast<PulseOutput *>(self)->checkAlive(); }
  static void writable(pa_stream *, std::size_t bytes, void *self) { static_cast<PulseOutput *>(self)->write(bytes); }
  static void timingUpdated(pa_stream *, void *self) {
    auto *output = static_cast<PulseOutput *>(self);
    output->lastWord_ = Clock::now().time_since_epoch().count();
    output->anchor();
  }
  static void underflowed(pa_stream *, void *self) {
    auto *output = static_cast<PulseOutput *>(self);
    output->underflows_.fetch_add(1);
    output->reports_.forget();
  }

  // On the loop's thread: a server that went away wakes the watchdog at once.
  void checkAlive() {
    const bool contextGood = PA_CONTEXT_IS_GOOD(pa_context_get_state(context_));
    const bool streamGood = stream_ == nullptr || PA_STREAM_IS_GOOD(pa_stream_get_state(stream_));
    if (contextGood && streamGood) {
      return;
    }
    {
      MutexLock lock(mutex_);
      failed_ = true;
    }
    wake_.notify_all();
  }

  // On the loop's thread, as the server asks for frames: mixed straight into its memory.
  void write(std::size_t bytes) {
    lastWord_ = Clock::now().time_since_epoch().count();
    while (bytes >= 4) {
      void *data = nullptr;
      std::size_t granted = bytes;
      if (pa_stream_begin_write(stream_, &data, &granted) < 0 || data == nullptr) {
        return;
      }
      const int frames = static_cast<int>(std::min(granted, bytes) / 4);
      if (frames == 0) {
        pa_stream_cancel_write(stream_);
        return;
      }
      mixer_.mixS16(static_cast<std::int16_t *>(data), frames);
      if (pa_stream_write(stream_, data, static_cast<std::size_t>(frames) * 4, nullptr, 0, PA_SEEK_RELATIVE) < 0) {
        return;
      }
      written_ += frames;
      bytes -= static_cast<std::size_t>(frames) * 4;
    }
    askForTiming();
  }

  // The server's own reports come seldom: one asked for every kTimingMs keeps the listener exact.
  void askForTiming() {
    const Clock::time_point now = Clock::now();
    if (timingAsked_ || now - lastTiming_ < std::chrono::milliseconds(kTimingMs)) {
      return;
    }
    pa_operation *asked = pa_stream_update_timing_info(stream_, &PulseOutput::timingArrived, this);
    if (asked == nullptr) {
      return;
    }
    pa_operation_unref(asked);
    timingAsked_ = true;
    lastTiming_ = now;
  }
  static void timingArrived(pa_stream *, int, void *self) {
    auto *output = static_cast<PulseOutput *>(self);
    output->timingAsked_ = false;
  }

  // As each timing report arrives: the frame the server plays now, worked out from the
  // report as libpulse works out a stream's time (what it has read, less what the sink
  // still holds, plus the report's time in transit), and believed as far as the reports
  // just before it allow (leading_report.h), the user's own delay on top. The clock
  // moves it on only while the server says it plays: libpulse's own interpolation runs
  // on while the stream waits to start, putting the listener ahead for a while.
  void anchor() {
    const pa_timing_info *timing = pa_stream_get_timing_info(stream_);
    if (timing == nullptr) {
      return;
    }
    const double usecToFrames = rate_ / 1e6;
    const double heard =
        static_cast<double>(timing->read_index / 4) +
        (static_cast<double>(timing->transport_usec) - static_cast<double>(timing->sink_usec)) * usecToFrames;
    LeadingReport::Listener listener{static_cast<std::int64_t>(std::floor(heard)), Clock::now()};
    if (timing->playing != 0) {
      listener = reports_.report(listener.frame, listener.when, rate_);
    } else {
      reports_.forget();
    }
    mixer_.anchorHeard(listener.frame - extraFrames_, listener.when, timing->playing != 0,
                       std::max<std::int64_t>(written_ - listener.frame, 0));
  }

  void watch() EXCLUDES(mutex_) {
    pthread_setname_np(pthread_self(), "tracksound watch");
    MutexLock lock(mutex_);
    while (!quit_) {
      mutex_.waitUntil(wake_, Clock::now() + std::chrono::milliseconds(100));
      const Clock::duration sinceRequest = Clock::now().time_since_epoch() - Clock::duration(lastWord_.load());
      if (!quit_ && (failed_ || sinceRequest > kStallDeadline)) {
        break;
      }
    }
    if (quit_) {
      return;
    }
    lock.unlock();
    leaveServer();
    carryOn();
  }

  // Stops the loop's thread; nothing waits on the server, so a stalled one cannot hold this up.
  void leaveServer() {
    if (loop_ == nullptr) {
      return;
    }
    if (started_ && pa_threaded_mainloop_in_thread(loop_)) {
      // exit() from a callback on the loop's own thread: it cannot stop itself; the process ends anyway.
      loop_ = nullptr;
      return;
    }
    if (started_) {
      pa_threaded_mainloop_lock(loop_);
    }
    if (stream_ != nullptr) {
      pa_stream_set_state_callback(stream_, nullptr, nullptr);
      pa_stream_set_write_callback(stream_, nullptr, nullptr);
      pa_stream_set_latency_update_callback(stream_, nullptr, nullptr);
      pa_stream_set_underflow_callback(stream_, nullptr, nullptr);
      pa_stream_disconnect(stream_);
      pa_stream_unref(stream_);
      stream_ = nullptr;
    }
    if (context_ != nullptr) {
      pa_context_set_state_callback(context_, nullptr, nullptr);
      pa_context_disconnect(context_);
      pa_context_unref(context_);
      context_ = nullptr;
    }
    if (started_) {
      pa_threaded_mainloop_unlock(loop_);
      pa_threaded_mainloop_stop(loop_);
    }
    pa_threaded_mainloop_free(loop_);
    loop_ = nullptr;
  }

  // No server any more: the listener is a clock that starts where the last one heard was,
  // and the mix keeps a little ahead of it, until the output closes.
  void carryOn() EXCLUDES(mutex_) {
    std::vector<float> block(2 * kMixBlockFrames);
    Clock::time_point origin = Clock::now();
    std::int64_t from = 0;
    std::int64_t mixed = 0;
    {
      MutexLock mixLock(mixer_.state());
      from = mixer_.heardFrame();
      mixed = mixer_.mixedFrames();
    }
    mixer_.anchorHeard(from, origin, true);
    const auto lead = static_cast<std::int64_t>(kLeadSeconds * rate_);
    const auto timeOf = [&](std::int64_t frame) {
      return origin + std::chrono::duration_cast<Clock::duration>(
                          std::chrono::duration<double>(static_cast<double>(frame - from) / rate_));
    };
    MutexLock lock(mutex_);
    while (!quit_) {
      lock.unlock();
      const auto heard =
          from + static_cast<std::int64_t>(std::chrono::duration<double>(Clock::now() - origin).count() * rate_);
      while (mixed < heard + lead) {
        mixer_.mixFloat(block.data(), kMixBlockFrames);
        mixed += kMixBlockFrames;
      }
      lock.lock();
      const Clock::time_point due = timeOf(mixed - lead + kMixBlockFrames);
      while (!quit_ && mutex_.waitUntil(wake_, due)) {
      }
    }
  }

  Mixer &mixer_;
  const int rate_;
  const std::int64_t extraFrames_;
  pa_threaded_mainloop *loop_ = nullptr;
  pa_context *context_ = nullptr;
  pa_stream *stream_ = nullptr;
  bool started_ = false;
  std::int64_t written_ = 0;  // the loop thread's, as are the three below
  LeadingReport reports_;
  bool timingAsked_ = false;
  Clock::time_point lastTiming_{};
  std::atomic<Clock::rep> lastWord_{0};
  std::atomic<long> underflows_{0};
  Mutex mutex_;
  std::condition_variable wake_;
  bool quit_ GUARDED_BY(mutex_) = false;
  bool failed_ GUARDED_BY(mutex_) = false;
  std::thread watchdog_;
};

}  // namespace

std::unique_ptr<Output> openPulseOutput(Mixer &mixer, int rate) {
  auto output = std::make_unique<PulseOutput>(mixer, rate);
  if (!output->open()) {
    return nullptr;
  }
  return output;
}

}  // namespace tracksound
