// SPDX-License-Identifier: MIT
// How long a song's ticks last: libopenmpt plays by a tempo mode and a number of rows per beat
// that its interface does not tell, so they are read from the file.
#pragma once

#include <cstdint>

namespace tracksound {

struct TempoModel {
  enum class Mode : std::uint8_t {
    Classic,      // a tick lasts 2.5 s / BPM, in whole frames
    Alternative,  // a tick lasts 1 s / BPM, in whole frames
    Modern,       // a row lasts 60 s / (BPM * rows per beat), whatever the speed
  };
  Mode mode = Mode::Classic;
  int rowsPerBeat = 4;
};

}  // namespace tracksound
