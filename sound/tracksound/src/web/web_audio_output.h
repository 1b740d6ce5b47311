// SPDX-License-Identifier: MIT
#pragma once

#include "output.h"

#include <memory>

namespace tracksound {

// Web Audio in a page, at `rate` where the browser allows; null when no audio context can be made.
std::unique_ptr<Output> openWebAudioOutput(Mixer &mixer, int rate);

}  // namespace tracksound
