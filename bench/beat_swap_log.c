// SPDX-License-Identifier: MIT
/* Preloaded into the live demo by av_sync_bench.py: notes which of the sprite's two poses each
 * picture drew (from its texture coordinates) and logs, to the file BEAT_SWAP_LOG names, the
 * CLOCK_MONOTONIC time each buffer swap returned with that pose: when the picture reached the
 * screen. */
#ifndef _GNU_SOURCE
#define _GNU_SOURCE
#endif
#include <GL/gl.h>
#include <SDL.h>
#include <dlfcn.h>
#include <stdio.h>
#include <stdlib.h>
#include <time.h>

/* The poses' top-left texels in the sprite's 512-texel atlas, as the demo draws them. */
#define ATLAS 512.0f
#define POSE_TOP (71.0f / ATLAS)
#define REST_LEFT (111.0f / ATLAS)
#define BEAT_LEFT (176.0f / ATLAS)

static char pose = '-';
static FILE *swapLog;

void glTexCoord2f(GLfloat s, GLfloat t) {
  static void (*real)(GLfloat, GLfloat);
  if (real == NULL) {
    real = (void (*)(GLfloat, GLfloat))dlsym(RTLD_NEXT, "glTexCoord2f");
  }
  if (t == POSE_TOP && s == BEAT_LEFT) {
    pose = 'B';
  }
  if (t == POSE_TOP && s == REST_LEFT && pose != 'B') {
    pose = 'R';
  }
  real(s, t);
}

void SDL_GL_SwapBuffers(void) {
  static void (*real)(void);
  if (real == NULL) {
    real = (void (*)(void))dlsym(RTLD_NEXT, "SDL_GL_SwapBuffers");
  }
  real();
  struct timespec now;
  clock_gettime(CLOCK_MONOTONIC, &now);
  if (swapLog == NULL) {
    const char *path = getenv("BEAT_SWAP_LOG");
    swapLog = path ? fopen(path, "w") : NULL;
    if (swapLog == NULL) {
      return;
    }
    setvbuf(swapLog, NULL, _IOLBF, 0); /* kept when the demo hangs at exit and is killed */
  }
  fprintf(swapLog, "%lld %c\n", (long long)now.tv_sec * 1000000000LL + now.tv_nsec, pose);
  pose = '-';
}
