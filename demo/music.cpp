// SPDX-License-Identifier: MIT
#include "music.h"

#include "sound_error_text.h"

#include <cstdio>
#include <cstdlib>

namespace {

constexpr float kLowestVersion = 3.75f;
constexpr int kSoftwareChannels = 32;

}  // namespace

bool soundLibraryVersionAccepted(float version) {
  return version >= kLowestVersion;  // false for NaN as well
}

Song::Song(const char *path) {
  std::printf("Initializing music...\n");
  if (!soundLibraryVersionAccepted(FSOUND_GetVersion())) {
    std::printf("Error: You are using the wrong DLL version!  You should be using FMOD %.02f\n",
                static_cast<double>(kLowestVersion));
    std::exit(1);
  }
  if (!FSOUND_Init(kMusicMixRate, kSoftwareChannels, 0)) {
    std::printf("FMOD init error: %s\n", soundErrorText(FSOUND_GetError()));
    std::exit(1);
  }
  module_ = FMUSIC_LoadSong(path);
  if (module_ == nullptr) {
    std::printf("FMOD load error: %s\n", soundErrorText(FSOUND_GetError()));
    std::exit(1);
  }
  // A song that loads but will not play leaves the presentation running in silence.
  FMUSIC_SetLooping(module_, 1);
  FMUSIC_PlaySong(module_);
}

// The library itself stays up: it is closed with the process, as the window is.
Song::~Song() { FMUSIC_FreeSong(module_); }
