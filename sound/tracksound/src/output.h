// SPDX-License-Identifier: MIT
// Where mixed sound goes. Each output owns whatever pulls blocks from the mixer
// (a thread, a device) and tells the mixer where its listener is; destroying it
// stops that pulling before returning.
#pragma once

#include <cstdint>
#include <memory>

namespace tracksound {

class Mixer;

class Output {
 public:
  virtual ~Output() = default;
  // The rate the output actually runs at (a device may refuse the one asked for).
  virtual int rate() const = 0;
  // Mixes `frames` stereo frames on the caller's thread where the output is
  // mixed on demand; -1 for outputs that pull by themselves.
  virtual int render(std::int16_t * /*stereo*/, int /*frames*/) { return -1; }
  // Times the listener ran out of frames, as the output knows them; -1 where it cannot tell.
  virtual long underruns() const { return -1; }
};

// The user's own delay after the output (TRACKSOUND_LATENCY_MS, 0 to 10000), which no
// output can know; 0 when unset or not a number in range.
long userLatencyMs();

// All return null when the output cannot start.
std::unique_ptr<Output> openSdlOutput(Mixer &mixer, int rate);
// The sound server's (PulseAudio or PipeWire's pulse server); null when none answers.
std::unique_ptr<Output> openPulseOutput(Mixer &mixer, int rate);
std::unique_ptr<Output> openSilentOutput(Mixer &mixer, int rate);
std::unique_ptr<Output> openManualOutput(Mixer &mixer, int rate);

}  // namespace tracksound
