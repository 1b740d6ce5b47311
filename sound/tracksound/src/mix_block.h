// SPDX-License-Identifier: MIT
// Sizes every part of the engine mixes and looks at the mix by.
#pragma once

#include <cstddef>

namespace tracksound {

// Frames per mixing block: how long the state lock is held at a time and how often callbacks run.
// Rows are found inside a block (players stop at each row's end), not by it.
constexpr int kMixBlockFrames = 256;
constexpr int kSpectrumWindow = 1024;

}  // namespace tracksound
