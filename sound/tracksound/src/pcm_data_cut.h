// SPDX-License-Identifier: MIT
// libsndfile quietly plays the part there is of a cut-off WAV or AIFF file; the
// size its header states for the sound data tells such a file apart.
#pragma once

#include <cstdint>
#include <vector>

namespace tracksound {

// True when the WAV or AIFF file whose first bytes are `head` states more sound
// data than its `fileSize` holds. Writers that cannot seek back (to a pipe)
// leave a size near the 32-bit limit: such a size states nothing, and the file
// is judged by whether its frames decode. False for other formats.
bool pcmDataCut(const std::vector<std::uint8_t> &head, std::uint64_t fileSize);

}  // namespace tracksound
