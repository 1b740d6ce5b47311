// SPDX-License-Identifier: MIT
/*
 * Preloaded into a test process in front of the sound library: writes each call that the
 * sonavox module makes across the library boundary to standard error, then forwards it.
 * SONAVOX_TEST_VERSION, when set, replaces the version the library reports.
 */
#define _GNU_SOURCE
#include <dlfcn.h>
#include <stdio.h>
#include <stdlib.h>
#include <tracksound.h>

/* The library is usually loaded with the module, privately: look there when nothing follows us.
 * The loader knows it by its soname (TRACKSOUND_SONAME, from the build). */
static void *forward(const char *name) {
  void *function = dlsym(RTLD_NEXT, name);
  if (function == NULL) {
    void *library = dlopen(TRACKSOUND_SONAME, RTLD_LAZY | RTLD_NOLOAD);
    function = library != NULL ? dlsym(library, name) : NULL;
  }
  if (function == NULL) {
    fprintf(stderr, "library_call_log: no %s to forward to\n", name);
    abort();
  }
  return function;
}

#define NEXT(name) ((__typeof__(&name))forward(#name))

float FSOUND_GetVersion(void) {
  const char *forced = getenv("SONAVOX_TEST_VERSION");
  fprintf(stderr, "FSOUND_GetVersion()\n");
  return forced != NULL ? strtof(forced, NULL) : NEXT(FSOUND_GetVersion)();
}

FSOUND_BOOL FSOUND_SetOutput(int outputType) {
  fprintf(stderr, "FSOUND_SetOutput(%d)\n", outputType);
  return NEXT(FSOUND_SetOutput)(outputType);
}

FSOUND_BOOL FSOUND_Init(int mixRate, int maxSoftwareChannels, unsigned int flags) {
  fprintf(stderr, "FSOUND_Init(%d, %d, %u)\n", mixRate, maxSoftwareChannels, flags);
  return NEXT(FSOUND_Init)(mixRate, maxSoftwareChannels, flags);
}

void FSOUND_Update(void) {
  fprintf(stderr, "FSOUND_Update()\n");
  NEXT(FSOUND_Update)();
}

FSOUND_DSPUNIT *FSOUND_DSP_GetFFTUnit(void) {
  fprintf(stderr, "FSOUND_DSP_GetFFTUnit()\n");
  return NEXT(FSOUND_DSP_GetFFTUnit)();
}

FSOUND_BOOL FSOUND_DSP_SetActive(FSOUND_DSPUNIT *unit, FSOUND_BOOL active) {
  fprintf(stderr, "FSOUND_DSP_SetActive(%s, %d)\n", unit == NEXT(FSOUND_DSP_GetFFTUnit)() ? "fft" : "other", active);
  return NEXT(FSOUND_DSP_SetActive)(unit, active);
}

FSOUND_BOOL FMUSIC_PlaySong(FMUSIC_MODULE *mod) {
  fprintf(stderr, "FMUSIC_PlaySong()\n");
  return NEXT(FMUSIC_PlaySong)(mod);
}

FSOUND_BOOL FMUSIC_SetOrder(FMUSIC_MODULE *mod, int order) {
  fprintf(stderr, "FMUSIC_SetOrder(%d)\n", order);
  return NEXT(FMUSIC_SetOrder)(mod, order);
}

FSOUND_BOOL FMUSIC_SetInstCallback(FMUSIC_MODULE *mod, FMUSIC_CALLBACK callback, int instrument) {
  fprintf(stderr, "FMUSIC_SetInstCallback(%d)\n", instrument);
  return NEXT(FMUSIC_SetInstCallback)(mod, callback, instrument);
}

FSOUND_STREAM *FSOUND_Stream_Open(const char *path, unsigned int mode, int offset, int length) {
  fprintf(stderr, "FSOUND_Stream_Open(%u, %d, %d)\n", mode, offset, length);
  return NEXT(FSOUND_Stream_Open)(path, mode, offset, length);
}

int FSOUND_Stream_Play(int channel, FSOUND_STREAM *stream) {
  fprintf(stderr, "FSOUND_Stream_Play(%d)\n", channel);
  return NEXT(FSOUND_Stream_Play)(channel, stream);
}

FSOUND_BOOL FSOUND_Stream_SetTime(FSOUND_STREAM *stream, int ms) {
  fprintf(stderr, "FSOUND_Stream_SetTime(%d)\n", ms);
  return NEXT(FSOUND_Stream_SetTime)(stream, ms);
}
