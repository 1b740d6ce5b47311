// SPDX-License-Identifier: MIT
// Exported music module calls. Every call checks its handle against the live
// modules, so a freed or foreign handle fails with 14 instead of crashing.
#include "error_state.h"
#include "library.h"
#include "module_loader.h"
#include "module_player.h"
#include "position_at.h"
#include "tracksound.h"

using namespace tracksound;

namespace {

constexpr int kMaxVolume = 256;
constexpr int kInstrumentSlots = 256;  // the callback's instrument is one byte

// The live module `mod` names in an initialised library; otherwise null, leaving 2 or 14.
ModulePlayer *liveModule(Library &lib, FMUSIC_MODULE *mod) REQUIRES(lib.mixer.state()) {
  // Initialisation is tested before the handle, so a call on a closed library reports 2 whatever
  // handle it is given; 14 means that the library is up but the handle matches no live module.
  if (!lib.mixer.session.initialised) {
    return fail<ModulePlayer *>(FSOUND_ERR_UNINITIALIZED, nullptr);
  }
  ModulePlayer *player = lib.mixer.findModule(mod);
  if (player == nullptr) {
    return fail<ModulePlayer *>(FSOUND_ERR_INVALID_PARAM, nullptr);
  }
  return player;
}

}  // namespace

extern "C" {

// Loading takes the state lock twice, once to refuse early and once to register the result, with
// the file work between the two. Ownership stays in a local unique_ptr until the mixer takes it,
// so each failing path leaves nothing behind for the caller to free.
FMUSIC_MODULE *FMUSIC_LoadSong(const char *path) {
  return guarded<FMUSIC_MODULE *>(nullptr, FSOUND_ERR_FILE_BAD, [&]() -> FMUSIC_MODULE * {
    Library &lib = library();
    {
      // The inner block ends this lock before loadModule runs; widening it would hold up every
      // other call that needs the state lock for the length of the file read.
      MutexLock lock(lib.mixer.state());
      if (!lib.mixer.session.initialised) {
        return fail<FMUSIC_MODULE *>(FSOUND_ERR_UNINITIALIZED, nullptr);
      }
    }
    if (path == nullptr) {
      return fail<FMUSIC_MODULE *>(FSOUND_ERR_INVALID_PARAM, nullptr);
    }
    // Filled in by loadModule, and passed on as the reported error when no player comes back.
    int error = FSOUND_ERR_NONE;
    std::unique_ptr<ModulePlayer> player = loadModule(path, error);  // file work: no lock held
    if (!player) {
      return fail<FMUSIC_MODULE *>(error, nullptr);
    }
    MutexLock lock(lib.mixer.state());
    // The first check no longer counts here, because another thread may have closed the library
    // during the load. On this return the lock, declared after the player, is released first, and
    // the unused player is destroyed after it.
    if (!lib.mixer.session.initialised) {
      return fail<FMUSIC_MODULE *>(FSOUND_ERR_UNINITIALIZED, nullptr);
    }
    return toHandle(lib.mixer.addModule(std::move(player)));
  });
}

// Safe while playing, and from the module's own callback.
FSOUND_BOOL FMUSIC_FreeSong(FMUSIC_MODULE *mod) {
  // Declared outside the lambda so that the module outlives the lock taken inside it; as a local
  // of the lambda declared after the lock, it would be destroyed with the lock still held.
  std::unique_ptr<ModulePlayer> freed;
  const FSOUND_BOOL ok = guarded<FSOUND_BOOL>(0, FSOUND_ERR_INVALID_PARAM, [&]() -> FSOUND_BOOL {
    Library &lib = library();
    MutexLock lock(lib.mixer.state());
    ModulePlayer *player = liveModule(lib, mod);
    if (player == nullptr) {
      return 0;
    }
    freed = lib.mixer.removeModule(player);
    return 1;
  });
  // Null when the handle was refused, in which case there is nothing to destroy and the 0 is
  // simply returned.
  if (freed) {
    // An explicit reset rather than leaving it to the end of the function, so that the module's
    // memory is already released when returnFreedMemory runs.
    freed.reset();  // outside the lock
    returnFreedMemory();
  }
  return ok;
}

FSOUND_BOOL FMUSIC_PlaySong(FMUSIC_MODULE *mod) {
  return guarded<FSOUND_BOOL>(0, FSOUND_ERR_INVALID_PARAM, [&]() -> FSOUND_BOOL {
    Library &lib = library();
    MutexLock lock(lib.mixer.state());
    ModulePlayer *player = liveModule(lib, mod);
    if (player == nullptr) {
      return 0;
    }
    // Both steps run under one hold of the lock, so no other call that takes it can see the player
    // set to play but not yet started in the mixer.
    player->play();
    lib.mixer.startModule(*player);
    return 1;
  });
}

FSOUND_BOOL FMUSIC_StopSong(FMUSIC_MODULE *mod) {
  return guarded<FSOUND_BOOL>(0, FSOUND_ERR_INVALID_PARAM, [&]() -> FSOUND_BOOL {
    Library &lib = library();
    MutexLock lock(lib.mixer.state());
    ModulePlayer *player = liveModule(lib, mod);
    if (player == nullptr) {
      return 0;
    }
    lib.mixer.stopModule(*player);
    return 1;
  });
}

FSOUND_BOOL FMUSIC_SetLooping(FMUSIC_MODULE *mod, FSOUND_BOOL looping) {
  return guarded<FSOUND_BOOL>(0, FSOUND_ERR_INVALID_PARAM, [&]() -> FSOUND_BOOL {
    Library &lib = library();
    MutexLock lock(lib.mixer.state());
    ModulePlayer *player = liveModule(lib, mod);
    if (player == nullptr) {
      return 0;
    }
    // Any nonzero value turns looping on, not just 1.
    player->setLooping(looping != 0);
    return 1;
  });
}

int FMUSIC_GetOrder(FMUSIC_MODULE *mod) {
  // Failure is -1 here, not 0, because 0 can be a real order.
  return guarded<int>(-1, FSOUND_ERR_INVALID_PARAM, [&]() -> int {
    Library &lib = library();
    MutexLock lock(lib.mixer.state());
    ModulePlayer *player = liveModule(lib, mod);
    if (player == nullptr) {
      return -1;
    }
    // The position comes from the mixer's frame, read under the same lock as the lookup, so the
    // module cannot be freed between the two.
    return player->order(lib.mixer.positionFrame());
  });
}

int FMUSIC_GetRow(FMUSIC_MODULE *mod) {
  return guarded<int>(-1, FSOUND_ERR_INVALID_PARAM, [&]() -> int {
    Library &lib = library();
    MutexLock lock(lib.mixer.state());
    ModulePlayer *player = liveModule(lib, mod);
    if (player == nullptr) {
      return -1;
    }
    return player->row(lib.mixer.positionFrame());
  });
}

FSOUND_BOOL TRACKSOUND_GetPositionAt(FMUSIC_MODULE *mod, long long frame, int *order, int *row) {
  // Both outputs are preset before any check, so a failed call leaves -1 in them and not stale
  // values. With only one pointer null, the other output still gets its -1.
  if (order != nullptr) {
    *order = -1;
  }
  if (row != nullptr) {
    *row = -1;
  }
  return guarded<FSOUND_BOOL>(0, FSOUND_ERR_INVALID_PARAM, [&]() -> FSOUND_BOOL {
    Library &lib = library();
    MutexLock lock(lib.mixer.state());
    ModulePlayer *player = liveModule(lib, mod);
    if (player == nullptr) {
      return 0;
    }
    // Tested after the handle, so an uninitialised library reports 2 even when an output pointer
    // is null.
    if (order == nullptr || row == nullptr) {
      return fail<FSOUND_BOOL>(FSOUND_ERR_INVALID_PARAM, 0);
    }
    positionAt(lib.mixer, *player, frame, *order, *row);
    return 1;
  });
}

int FMUSIC_GetNumOrders(FMUSIC_MODULE *mod) {
  return guarded<int>(-1, FSOUND_ERR_INVALID_PARAM, [&]() -> int {
    Library &lib = library();
    MutexLock lock(lib.mixer.state());
    ModulePlayer *player = liveModule(lib, mod);
    if (player == nullptr) {
      return -1;
    }
    return player->numOrders();
  });
}

FSOUND_BOOL FMUSIC_SetOrder(FMUSIC_MODULE *mod, int order) {
  return guarded<FSOUND_BOOL>(0, FSOUND_ERR_INVALID_PARAM, [&]() -> FSOUND_BOOL {
    Library &lib = library();
    MutexLock lock(lib.mixer.state());
    ModulePlayer *player = liveModule(lib, mod);
    if (player == nullptr) {
      return 0;
    }
    // A refused order returns before startModule, so a bad value does not start the module.
    if (!player->setOrder(order)) {
      return fail<FSOUND_BOOL>(FSOUND_ERR_INVALID_PARAM, 0);
    }
    // Setting an order also starts the module in the mixer, as FMUSIC_PlaySong does, but without
    // calling play().
    lib.mixer.startModule(*player);
    return 1;
  });
}

FSOUND_BOOL FMUSIC_SetMasterVolume(FMUSIC_MODULE *mod, int volume) {
  return guarded<FSOUND_BOOL>(0, FSOUND_ERR_INVALID_PARAM, [&]() -> FSOUND_BOOL {
    Library &lib = library();
    MutexLock lock(lib.mixer.state());
    ModulePlayer *player = liveModule(lib, mod);
    if (player == nullptr) {
      return 0;
    }
    // Both ends are valid: 0 and 256 pass, while -1 and 257 fail with the volume left as it was,
    // not clamped.
    if (volume < 0 || volume > kMaxVolume) {
      return fail<FSOUND_BOOL>(FSOUND_ERR_INVALID_PARAM, 0);
    }
    player->setVolume(volume);
    return 1;
  });
}

// Once this returns, the old callback is not running and will not run again
// (unless the caller is that callback itself).
FSOUND_BOOL FMUSIC_SetInstCallback(FMUSIC_MODULE *mod, FMUSIC_CALLBACK callback, int instrument) {
  return guarded<FSOUND_BOOL>(0, FSOUND_ERR_INVALID_PARAM, [&]() -> FSOUND_BOOL {
    Library &lib = library();
    MutexLock lock(lib.mixer.state());
    ModulePlayer *player = liveModule(lib, mod);
    if (player == nullptr) {
      return 0;
    }
    // Slots run from 0 to 255, so 256 is already refused, unlike the volume limit of the same
    // number.
    if (instrument < 0 || instrument >= kInstrumentSlots) {
      return fail<FSOUND_BOOL>(FSOUND_ERR_INVALID_PARAM, 0);
    }
    // The new callback goes in before the wait, so the wait only has to outlast a run that had
    // already begun with the old one.
    player->setCallback(instrument, callback);
    lib.mixer.waitForCallbacks(player);
    return 1;
  });
}

}  // extern "C"
