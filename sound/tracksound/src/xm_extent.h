// libopenmpt plays whatever part of a cut-off XM file it finds; a file that
// ends before the patterns and samples its header declares counts as damaged.
#pragma once

#include <cstddef>
#include <cstdint>

namespace tracksound {

// False for an XM file shorter than its own structure says; true otherwise,
// and for every file that is not XM.
bool xmComplete(const std::uint8_t *data, std::size_t size);

}  // namespace tracksound
