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
};

// All return null when the output cannot start.
std::unique_ptr<Output> openSdlOutput(Mixer &mixer, int rate);
std::unique_ptr<Output> openSilentOutput(Mixer &mixer, int rate);
std::unique_ptr<Output> openManualOutput(Mixer &mixer, int rate);

}  // namespace tracksound
