// SPDX-License-Identifier: MIT
// What FSOUND_Init opens and FSOUND_Close ends, as calls into the library see it.
#pragma once

namespace tracksound {

struct Session {
  bool initialised = false;
  int channels = 0;
  bool spectrumActive = false;
};

}  // namespace tracksound
