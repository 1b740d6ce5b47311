#include "music.h"

#include "sound_error_text.h"

#include <cstdio>
#include <cstdlib>

FMUSIC_MODULE *musicModule = nullptr;

namespace {

constexpr float kLowestVersion = 3.75f;
constexpr int kSoftwareChannels = 32;

}  // namespace

bool soundLibraryVersionAccepted(float version) {
  return version >= kLowestVersion;  // false for NaN as well
}

void startMusic(const char *path) {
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
  musicModule = FMUSIC_LoadSong(path);
  if (musicModule == nullptr) {
    std::printf("FMOD load error: %s\n", soundErrorText(FSOUND_GetError()));
    std::exit(1);
  }
  // A song that loads but will not play leaves the presentation running in silence.
  FMUSIC_SetLooping(musicModule, 1);
  FMUSIC_PlaySong(musicModule);
}
