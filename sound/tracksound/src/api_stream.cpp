// SPDX-License-Identifier: MIT
// Exported stream calls. Opening (file work) happens outside the state lock;
// everything else only touches the stream's ring and position.
#include "decoder.h"
#include "error_state.h"
#include "library.h"
#include "stream_player.h"
#include "tracksound.h"

using namespace tracksound;

namespace {

// The live stream `stream` names in an initialised library; otherwise null, leaving 2 or 14.
StreamPlayer *liveStream(Library &lib, FSOUND_STREAM *stream) REQUIRES(lib.mixer.state()) {
  // Checked before the handle, so a call on a closed library leaves FSOUND_ERR_UNINITIALIZED
  // whatever handle it was given.
  if (!lib.mixer.session.initialised) {
    return fail<StreamPlayer *>(FSOUND_ERR_UNINITIALIZED, nullptr);
  }
  StreamPlayer *player = lib.mixer.findStream(stream);
  if (player == nullptr) {
    return fail<StreamPlayer *>(FSOUND_ERR_INVALID_PARAM, nullptr);
  }
  // The pointer is to be used only while the caller still holds the state lock: once it is let go,
  // another thread may close the stream.
  return player;
}

}  // namespace

extern "C" {

// Offset and length select part of a file in memory, which this library does not
// read: both must be 0.
FSOUND_STREAM *FSOUND_Stream_Open(const char *path, unsigned int mode, int offset, int length) {
  return guarded<FSOUND_STREAM *>(nullptr, FSOUND_ERR_FILE_BAD, [&]() -> FSOUND_STREAM * {
    Library &lib = library();
    {
      // Tested before the arguments and before any file work. The lock ends with this block, so a
      // slow open does not hold up the mixer.
      MutexLock lock(lib.mixer.state());
      if (!lib.mixer.session.initialised) {
        return fail<FSOUND_STREAM *>(FSOUND_ERR_UNINITIALIZED, nullptr);
      }
    }
    if (path == nullptr || offset != 0 || length != 0) {
      return fail<FSOUND_STREAM *>(FSOUND_ERR_INVALID_PARAM, nullptr);
    }
    int error = FSOUND_ERR_NONE;
    std::unique_ptr<Decoder> decoder = openDecoder(path, error);
    if (!decoder) {
      return fail<FSOUND_STREAM *>(error, nullptr);
    }
    // Of the mode bits only FSOUND_MONO is looked at; the others are accepted and have no effect.
    auto player = std::make_unique<StreamPlayer>(std::move(decoder), (mode & FSOUND_MONO) != 0);
    // The library may have been closed while the file was being opened, so the session is tested
    // again. The player is declared before this lock, so on the failing return it is destroyed
    // after the lock is let go.
    MutexLock lock(lib.mixer.state());
    if (!lib.mixer.session.initialised) {
      return fail<FSOUND_STREAM *>(FSOUND_ERR_UNINITIALIZED, nullptr);
    }
    return toHandle(lib.mixer.addStream(std::move(player)));
  });
}

int FSOUND_Stream_Play(int channel, FSOUND_STREAM *stream) {
  return guarded<int>(-1, FSOUND_ERR_INVALID_PARAM, [&]() -> int {
    Library &lib = library();
    MutexLock lock(lib.mixer.state());
    StreamPlayer *player = liveStream(lib, stream);
    if (player == nullptr) {
      return -1;
    }
    const int channels = lib.mixer.session.channels;
    // With 32 channels, -1 to 31 pass, while -2 and 32 are refused. The -1 goes on to claimChannel
    // as it is.
    if (channel < -1 || channel >= channels) {
      return fail(FSOUND_ERR_INVALID_PARAM, -1);
    }
    // Claimed before playing starts, because startPlaying needs the channel actually given; when
    // none is given, the stream is left as it was.
    const int used = lib.mixer.claimChannel(player, channel, channels);
    if (used < 0) {
      return fail(FSOUND_ERR_CHANNEL_ALLOC, -1);
    }
    player->startPlaying(used);
    return used;
  });
}

// Keeps the position: a later play resumes there.
FSOUND_BOOL FSOUND_Stream_Stop(FSOUND_STREAM *stream) {
  return guarded<FSOUND_BOOL>(0, FSOUND_ERR_INVALID_PARAM, [&]() -> FSOUND_BOOL {
    Library &lib = library();
    MutexLock lock(lib.mixer.state());
    StreamPlayer *player = liveStream(lib, stream);
    if (player == nullptr) {
      return 0;
    }
    player->stopPlaying();
    return 1;
  });
}

FSOUND_BOOL FSOUND_Stream_Close(FSOUND_STREAM *stream) {
  // Declared outside the lambda so that the player outlives the lock, which ends with the lambda.
  // On failure it stays null and the reset below does nothing.
  std::unique_ptr<StreamPlayer> closed;
  const FSOUND_BOOL ok = guarded<FSOUND_BOOL>(0, FSOUND_ERR_INVALID_PARAM, [&]() -> FSOUND_BOOL {
    Library &lib = library();
    MutexLock lock(lib.mixer.state());
    StreamPlayer *player = liveStream(lib, stream);
    if (player == nullptr) {
      return 0;
    }
    closed = lib.mixer.removeStream(player);
    return 1;
  });
  closed.reset();  // joins its worker, outside the lock
  return ok;
}

int FSOUND_Stream_GetTime(FSOUND_STREAM *stream) {
  return guarded<int>(-1, FSOUND_ERR_INVALID_PARAM, [&]() -> int {
    Library &lib = library();
    MutexLock lock(lib.mixer.state());
    StreamPlayer *player = liveStream(lib, stream);
    if (player == nullptr) {
      return -1;
    }
    // Measured from the frame the listener has reached, which can lie behind what is already
    // mixed.
    return player->timeMs(lib.mixer.heardFrame());
  });
}

int FSOUND_Stream_GetLengthMs(FSOUND_STREAM *stream) {
  return guarded<int>(-1, FSOUND_ERR_INVALID_PARAM, [&]() -> int {
    Library &lib = library();
    MutexLock lock(lib.mixer.state());
    StreamPlayer *player = liveStream(lib, stream);
    if (player == nullptr) {
      return -1;
    }
    return player->lengthMs();
  });
}

FSOUND_BOOL FSOUND_Stream_SetTime(FSOUND_STREAM *stream, int ms) {
  return guarded<FSOUND_BOOL>(0, FSOUND_ERR_INVALID_PARAM, [&]() -> FSOUND_BOOL {
    Library &lib = library();
    MutexLock lock(lib.mixer.state());
    StreamPlayer *player = liveStream(lib, stream);
    if (player == nullptr) {
      return 0;
    }
    // A refused time leaves the same code as an unknown handle, so a caller cannot tell the two
    // apart by the error alone.
    return player->setTimeMs(ms) ? 1 : fail<FSOUND_BOOL>(FSOUND_ERR_INVALID_PARAM, 0);
  });
}

}  // extern "C"
