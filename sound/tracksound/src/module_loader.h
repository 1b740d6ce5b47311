// SPDX-License-Identifier: MIT
// Reads a music module file into a player, telling unknown formats from damaged files.
#pragma once

#include "module_player.h"

#include <memory>

namespace tracksound {

// Null on failure, with `error` set: 9 absent, 10 not a module, 11 unreadable, damaged or
// beyond the FMUSIC_MAX_* limits, 12 larger than FMUSIC_MAX_FILE_BYTES or out of memory.
std::unique_ptr<ModulePlayer> loadModule(const char *path, int &error);

}  // namespace tracksound
