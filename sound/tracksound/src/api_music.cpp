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

// Runs `body(player)` under the mixer lock when `mod` is a live module of an
// initialised library; otherwise leaves 2 or 14 and returns `failValue`.
template <typename T, typename Body>
T withModule(FMUSIC_MODULE *mod, T failValue, Body &&body) {
  return guarded<T>(failValue, FSOUND_ERR_INVALID_PARAM, [&]() -> T {
    Library &lib = library();
    std::unique_lock<std::mutex> lock(lib.mixer.mutex());
    if (!lib.initialised) return fail(FSOUND_ERR_UNINITIALIZED, failValue);
    ModulePlayer *player = lib.mixer.findModule(mod);
    if (player == nullptr) return fail(FSOUND_ERR_INVALID_PARAM, failValue);
    return body(*player, lock);
  });
}

}  // namespace

extern "C" {

FMUSIC_MODULE *FMUSIC_LoadSong(const char *path) {
  return guarded<FMUSIC_MODULE *>(nullptr, FSOUND_ERR_FILE_BAD, [&]() -> FMUSIC_MODULE * {
    Library &lib = library();
    {
      std::lock_guard<std::mutex> lock(lib.mixer.mutex());
      if (!lib.initialised) return fail<FMUSIC_MODULE *>(FSOUND_ERR_UNINITIALIZED, nullptr);
    }
    if (path == nullptr) return fail<FMUSIC_MODULE *>(FSOUND_ERR_INVALID_PARAM, nullptr);
    int error = FSOUND_ERR_NONE;
    std::unique_ptr<ModulePlayer> player = loadModule(path, error);  // file work: no lock held
    if (!player) return fail<FMUSIC_MODULE *>(error, nullptr);
    std::lock_guard<std::mutex> lock(lib.mixer.mutex());
    if (!lib.initialised) return fail<FMUSIC_MODULE *>(FSOUND_ERR_UNINITIALIZED, nullptr);
    return toHandle(lib.mixer.addModule(std::move(player)));
  });
}

// Safe while playing, and from the module's own callback.
FSOUND_BOOL FMUSIC_FreeSong(FMUSIC_MODULE *mod) {
  std::unique_ptr<ModulePlayer> freed;
  const FSOUND_BOOL ok = withModule<FSOUND_BOOL>(mod, 0, [&](ModulePlayer &player, auto &lock) -> FSOUND_BOOL {
    freed = library().mixer.removeModule(&player, lock);
    return 1;
  });
  if (freed) {
    freed.reset();  // outside the lock
    returnFreedMemory();
  }
  return ok;
}

FSOUND_BOOL FMUSIC_PlaySong(FMUSIC_MODULE *mod) {
  return withModule<FSOUND_BOOL>(mod, 0, [](ModulePlayer &player, auto &) -> FSOUND_BOOL {
    player.play();
    library().mixer.startModule(player);
    return 1;
  });
}

FSOUND_BOOL FMUSIC_StopSong(FMUSIC_MODULE *mod) {
  return withModule<FSOUND_BOOL>(mod, 0, [](ModulePlayer &player, auto &) -> FSOUND_BOOL {
    library().mixer.stopModule(player);
    return 1;
  });
}

FSOUND_BOOL FMUSIC_SetLooping(FMUSIC_MODULE *mod, FSOUND_BOOL looping) {
  return withModule<FSOUND_BOOL>(mod, 0, [&](ModulePlayer &player, auto &) -> FSOUND_BOOL {
    player.setLooping(looping != 0);
    return 1;
  });
}

int FMUSIC_GetOrder(FMUSIC_MODULE *mod) {
  return withModule<int>(mod, -1,
                         [](ModulePlayer &player, auto &) { return player.order(library().mixer.positionFrame()); });
}

int FMUSIC_GetRow(FMUSIC_MODULE *mod) {
  return withModule<int>(mod, -1,
                         [](ModulePlayer &player, auto &) { return player.row(library().mixer.positionFrame()); });
}

FSOUND_BOOL TRACKSOUND_GetPositionAt(FMUSIC_MODULE *mod, long long frame, int *order, int *row) {
  if (order != nullptr) *order = -1;
  if (row != nullptr) *row = -1;
  return withModule<FSOUND_BOOL>(mod, 0, [&](ModulePlayer &player, auto &) -> FSOUND_BOOL {
    if (order == nullptr || row == nullptr) return fail<FSOUND_BOOL>(FSOUND_ERR_INVALID_PARAM, 0);
    positionAt(library().mixer, player, frame, *order, *row);
    return 1;
  });
}

int FMUSIC_GetNumOrders(FMUSIC_MODULE *mod) {
  return withModule<int>(mod, -1, [](ModulePlayer &player, auto &) { return player.numOrders(); });
}

FSOUND_BOOL FMUSIC_SetOrder(FMUSIC_MODULE *mod, int order) {
  return withModule<FSOUND_BOOL>(mod, 0, [&](ModulePlayer &player, auto &) -> FSOUND_BOOL {
    if (!player.setOrder(order)) return fail<FSOUND_BOOL>(FSOUND_ERR_INVALID_PARAM, 0);
    library().mixer.startModule(player);
    return 1;
  });
}

FSOUND_BOOL FMUSIC_SetMasterVolume(FMUSIC_MODULE *mod, int volume) {
  return withModule<FSOUND_BOOL>(mod, 0, [&](ModulePlayer &player, auto &) -> FSOUND_BOOL {
    if (volume < 0 || volume > kMaxVolume) return fail<FSOUND_BOOL>(FSOUND_ERR_INVALID_PARAM, 0);
    player.setVolume(volume);
    return 1;
  });
}

// Once this returns, the old callback is not running and will not run again
// (unless the caller is that callback itself).
FSOUND_BOOL FMUSIC_SetInstCallback(FMUSIC_MODULE *mod, FMUSIC_CALLBACK callback, int instrument) {
  return withModule<FSOUND_BOOL>(mod, 0, [&](ModulePlayer &player, auto &lock) -> FSOUND_BOOL {
    if (instrument < 0 || instrument >= kInstrumentSlots) return fail<FSOUND_BOOL>(FSOUND_ERR_INVALID_PARAM, 0);
    player.setCallback(instrument, callback);
    library().mixer.waitForCallbacks(&player, lock);
    return 1;
  });
}

}  // extern "C"
