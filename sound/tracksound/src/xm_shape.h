// SPDX-License-Identifier: MIT
// What an XM file's own structure declares, read before libopenmpt sees it:
// libopenmpt plays whatever part of a cut-off file it finds, and allocates
// every pattern a small header asks for.
#pragma once

#include "tempo_model.h"

#include <cstddef>
#include <cstdint>

namespace tracksound {

struct XmShape {
  bool complete = true;      // the file holds every pattern and sample it declares
  bool withinLimits = true;  // channels, patterns, rows, cells and samples within FMUSIC_MAX_*
  TempoModel tempo;          // from the song extension after the samples, if any
};

// Every file that is not XM has the default shape: nothing to tell.
XmShape xmShape(const std::uint8_t *data, std::size_t size);

}  // namespace tracksound
