// SPDX-License-Identifier: MIT
// A web page's sound: Web Audio, fed from the page's main thread. Mixed blocks are queued as
// buffers that start back to back on the audio context's clock, a few hundred milliseconds
// ahead, so a slow frame does not run the queue dry. Where the listener is comes from the
// context itself: the context time its output is playing now (getOutputTimestamp, or the
// current time less the output's latency), read against where this run of buffers started.
// The queue is topped up from a timer, between the page's frames. Open it while the page
// handles a click or a key: browsers hold sound until a person acts.
#include "web_audio_output.h"

#include "mixer.h"

#include <emscripten.h>

#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstdint>
#include <vector>

namespace tracksound {
namespace {

constexpr int kBlockFrames = 1024;
// Enough for frames of a few hundred milliseconds on a slow machine; the position is read from
// the output, so the depth costs only how soon a change is heard.
constexpr double kQueueSeconds = 0.3;
// A run (the first, or one after the queue ran dry) starts this far ahead of the context's
// clock, so its first buffer is not late already.
constexpr double kRunLeadSeconds = 0.05;
constexpr int kFeedIntervalMs = 10;

// clang-format off
// A context of our own at the mix's rate (the browser resamples for the device), made while the
// page handles the click that lets sound play; everything goes through one node before the
// speakers, where a page can listen (Module.tracksoundAudio). A timer calls back to top up.
EM_JS(int, webAudioOpen, (void *output, int rate, int intervalMs), {
  var context;
  try {
    context = new AudioContext({ sampleRate: rate });
  } catch (e) {
    try { context = new AudioContext(); } catch (e2) { return 0; }
  }
  var node = context.createGain();
  node.connect(context.destination);
  if (context.state === 'suspended') context.resume();
  Module['tracksoundAudio'] = { context: context, output: node };
  Module.tracksoundQueue = {
    sources: new Set(),
    underruns: 0,
    timer: setInterval(function() { _tracksound_web_feed(output); }, intervalMs)
  };
  return context.sampleRate;
});

EM_JS(double, webAudioCurrentTime, (void), {
  return Module['tracksoundAudio'].context.currentTime;
});

// The context time the output plays now, as the context itself tells it.
EM_JS(double, webAudioHeardTime, (void), {
  var context = Module['tracksoundAudio'].context;
  if (context.getOutputTimestamp) {
    var stamp = context.getOutputTimestamp();
    if (stamp.performanceTime > 0) {
      return stamp.contextTime + (performance.now() - stamp.performanceTime) / 1000;
    }
  }
  return context.currentTime - (context.outputLatency || context.baseLatency || 0);
});

EM_JS(int, webAudioRunning, (void), {
  return Module['tracksoundAudio'].context.state === 'running' ? 1 : 0;
});

// Interleaved stereo floats at `samples`, played from context time `when`.
EM_JS(void, webAudioQueue, (const float *samples, int frames, double when), {
  var audio = Module['tracksoundAudio'];
  var queue = Module.tracksoundQueue;
  var buffer = audio.context.createBuffer(2, frames, audio.context.sampleRate);
  var left = buffer.getChannelData(0);
  var right = buffer.getChannelData(1);
  var first = samples >> 2;
  for (var i = 0; i < frames; ++i) {
    left[i] = HEAPF32[first + 2 * i];
    right[i] = HEAPF32[first + 2 * i + 1];
  }
  var source = audio.context.createBufferSource();
  source.buffer = buffer;
  source.connect(audio.output);
  source.onended = function() { queue.sources.delete(source); source.disconnect(); };
  queue.sources.add(source);
  source.start(when);
});

// Nothing more is fed, what was queued stops now, and the context lets the device go.
EM_JS(void, webAudioClose, (void), {
  var queue = Module.tracksoundQueue;
  if (!queue) return;
  clearInterval(queue.timer);
  queue.sources.forEach(function(source) {
    source.onended = null;
    try { source.stop(); } catch (e) {}
    source.disconnect();
  });
  queue.sources.clear();
  delete Module.tracksoundQueue;
  Module['tracksoundAudio'].context.close();
});
// clang-format on

class WebAudioOutput final : public Output {
 public:
  explicit WebAudioOutput(Mixer &mixer) : mixer_(mixer), block_(2 * kBlockFrames) {}
  ~WebAudioOutput() override {
    if (open_) {
      webAudioClose();
    }
  }
  int rate() const override { return rate_; }
  long underruns() const override { return underruns_; }

  bool open(int rate) {
    rate_ = webAudioOpen(this, rate, kFeedIntervalMs);
    if (rate_ <= 0) {
      return false;
    }
    open_ = true;
    mixer_.setRate(rate_);
    feed();
    return true;
  }

  void feed() {
    const double now = webAudioCurrentTime();
    if (queueEnd() < now) {
      if (handed_ > 0) {
        ++underruns_;
        EM_ASM({ Module.tracksoundQueue.underruns = $0; }, underruns_);
      }
      // On a whole frame of the context's clock, so the buffers join sample for sample.
      runStartTime_ = std::ceil((now + kRunLeadSeconds) * rate_) / rate_;
      runStartFrame_ = handed_;
    }
    while (queueEnd() - now < kQueueSeconds) {
      mixer_.mixFloat(block_.data(), kBlockFrames);
      webAudioQueue(block_.data(), kBlockFrames, queueEnd());
      handed_ += kBlockFrames;
    }
    anchor();
  }

 private:
  // The context time the buffers handed so far end at.
  double queueEnd() const { return runStartTime_ + static_cast<double>(handed_ - runStartFrame_) / rate_; }

  void anchor() {
    const auto when = std::chrono::steady_clock::now();
    const double heardTime = webAudioHeardTime();
    const bool playing = webAudioRunning() != 0 && heardTime >= runStartTime_;
    std::int64_t heard = runStartFrame_;
    if (playing) {
      heard += static_cast<std::int64_t>(std::floor((heardTime - runStartTime_) * rate_));
    }
    heard = std::min(heard, handed_);
    mixer_.anchorHeard(heard, when, playing, handed_ - heard);
  }

  Mixer &mixer_;
  std::vector<float> block_;
  int rate_ = 0;
  bool open_ = false;
  std::int64_t handed_ = 0;
  std::int64_t runStartFrame_ = 0;
  double runStartTime_ = -1.0;
  long underruns_ = 0;
};

}  // namespace

std::unique_ptr<Output> openWebAudioOutput(Mixer &mixer, int rate) {
  auto output = std::make_unique<WebAudioOutput>(mixer);
  if (!output->open(rate)) {
    return nullptr;
  }
  return output;
}

}  // namespace tracksound

// The page's timer, between frames.
extern "C" EMSCRIPTEN_KEEPALIVE void tracksound_web_feed(void *output) {
  static_cast<tracksound::WebAudioOutput *>(output)->feed();
}
