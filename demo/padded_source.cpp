// SPDX-License-Identifier: MIT
#include "padded_source.h"

#include <SDL.h>

#include <algorithm>
#include <cstring>

namespace {

// SDL_image's PNG reader ignores short reads and parses its stale buffer again, so a cut-off
// file could be read forever. Past the end this source gives 0xFF bytes, which no chunk
// length allows, so the decoder stops with an error instead. It gives a few of them a read,
// enough for a chunk's length, type or CRC: a chunk claiming more than the file holds would
// otherwise have all of its buffer filled, gigabytes for a file of a few bytes.
constexpr size_t kMostPaddingPerRead = 16;

SDL_RWops *fileOf(SDL_RWops *padded) { return static_cast<SDL_RWops *>(padded->hidden.unknown.data1); }

int readPadded(SDL_RWops *padded, void *area, int size, int count) {
  const int got = std::max(SDL_RWread(fileOf(padded), area, size, count), 0);
  if (size > 0 && got < count) {
    const size_t missing = static_cast<size_t>(count - got) * static_cast<size_t>(size);
    std::memset(static_cast<unsigned char *>(area) + static_cast<size_t>(got) * static_cast<size_t>(size), 0xFF,
                std::min(missing, kMostPaddingPerRead));
  }
  return got;
}
int seekPadded(SDL_RWops *padded, int offset, int whence) { return SDL_RWseek(fileOf(padded), offset, whence); }
int writeNothing(SDL_RWops *, const void *, int, int) { return -1; }
int closePadded(SDL_RWops *padded) {
  const int result = SDL_RWclose(fileOf(padded));
  SDL_FreeRW(padded);
  return result;
}

}  // namespace

SDL_RWops *paddedSource(SDL_RWops *file) {
  SDL_RWops *padded = SDL_AllocRW();
  if (padded == nullptr) {
    SDL_RWclose(file);
    return nullptr;
  }
  padded->seek = seekPadded;
  padded->read = readPadded;
  padded->write = writeNothing;
  padded->close = closePadded;
  padded->hidden.unknown.data1 = file;
  return padded;
}
