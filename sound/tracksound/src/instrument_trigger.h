// SPDX-License-Identifier: MIT
// A note begun in a module's row, for the instrument callback run once its block is mixed.
#pragma once

#include <cstdint>

namespace tracksound {

class ModulePlayer;

struct InstrumentTrigger {
  ModulePlayer *module;
  unsigned char instrument;  // 0-based
  std::int64_t heardAt;      // output frame at which the note is heard
};

}  // namespace tracksound
