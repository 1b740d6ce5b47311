// SPDX-License-Identifier: MIT
// The presentation's song: loaded and playing for as long as its owner keeps it.
#pragma once

#include "tracksound.h"

// The rate the song is mixed at.
constexpr int kMusicMixRate = 44100;

class Song {
 public:
  // Starts the sound library, loads the song, sets it looping and plays it; prints the reason
  // and exits 1 on failure. The library's output is chosen before.
  explicit Song(const char *path);
  ~Song();
  Song(const Song &) = delete;
  Song &operator=(const Song &) = delete;

  // Never null; the song's until it goes.
  FMUSIC_MODULE *module() const { return module_; }

 private:
  FMUSIC_MODULE *module_ = nullptr;
};

// Whether the library's reported version is one the demo runs with (3.75 or later, never NaN).
bool soundLibraryVersionAccepted(float version);
