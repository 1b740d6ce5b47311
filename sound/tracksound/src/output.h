// Where mixed sound goes. Each output owns the mixing thread that pulls blocks
// from the mixer; destroying it stops that thread before returning.
#pragma once

#include <memory>

namespace tracksound {

class Mixer;

class Output {
 public:
  virtual ~Output() = default;
  // The rate the output actually runs at (a device may refuse the one asked for).
  virtual int rate() const = 0;
};

// Both return null when the output cannot start.
std::unique_ptr<Output> openSdlOutput(Mixer &mixer, int rate);
std::unique_ptr<Output> openSilentOutput(Mixer &mixer, int rate);

}  // namespace tracksound
