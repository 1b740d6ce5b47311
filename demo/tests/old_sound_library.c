// SPDX-License-Identifier: MIT
/* A stand-in for the sound library that reports version 3.74, one below what the demo
 * accepts; every other call the demo makes is harmless. */
#include "tracksound.h"

float FSOUND_GetVersion(void) { return 3.74f; }
FSOUND_BOOL FSOUND_Init(int mixRate, int maxSoftwareChannels, unsigned int flags) {
  (void)mixRate, (void)maxSoftwareChannels, (void)flags;
  return 1;
}
int FSOUND_GetError(void) { return FSOUND_ERR_NONE; }
FMUSIC_MODULE *FMUSIC_LoadSong(const char *path) {
  (void)path;
  return 0;
}
FSOUND_BOOL FMUSIC_PlaySong(FMUSIC_MODULE *mod) { return mod != 0; }
FSOUND_BOOL FMUSIC_SetLooping(FMUSIC_MODULE *mod, FSOUND_BOOL looping) {
  (void)looping;
  return mod != 0;
}
int FMUSIC_GetOrder(FMUSIC_MODULE *mod) { return mod ? 0 : -1; }
int FMUSIC_GetRow(FMUSIC_MODULE *mod) { return mod ? 0 : -1; }
FSOUND_BOOL FMUSIC_SetOrder(FMUSIC_MODULE *mod, int order) {
  (void)order;
  return mod != 0;
}
FSOUND_BOOL FMUSIC_SetMasterVolume(FMUSIC_MODULE *mod, int volume) {
  (void)volume;
  return mod != 0;
}
