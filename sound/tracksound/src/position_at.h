// SPDX-License-Identifier: MIT
// The position a module is heard at on a given output frame, order and row from one row.
#pragma once

#include "mixer.h"
#include "module_player.h"
#include "thread_annotations.h"

#include <algorithm>
#include <cstdint>

namespace tracksound {

// Rows mixed ahead are known to the frame; beyond the mix the last row mixed is all there is;
// what was heard before now is forgotten, so it reads as now, the row FMUSIC_GetRow gives.
inline void positionAt(const Mixer &mixer, const ModulePlayer &player, std::int64_t frame, int &order, int &row)
    REQUIRES(mixer.state()) {
  const std::int64_t at = std::max(frame, mixer.positionFrame());
  order = player.order(at);
  row = player.row(at);
}

}  // namespace tracksound
