// SPDX-License-Identifier: MIT
/* Preloaded into the demo: logs its window set-up calls into SDL, in order, to the file
 * SDL_CALL_LOG names, and passes each on. */
#ifndef _GNU_SOURCE
#define _GNU_SOURCE
#endif
#include <SDL.h>
#include <dlfcn.h>
#include <stdio.h>
#include <stdlib.h>

static void logCall(const char *line) {
  const char *path = getenv("SDL_CALL_LOG");
  FILE *log = path ? fopen(path, "a") : NULL;
  if (log == NULL) {
    return;
  }
  fputs(line, log);
  fclose(log);
}

int SDL_GL_SetAttribute(SDL_GLattr attribute, int value) {
  char line[64];
  snprintf(line, sizeof line, "SDL_GL_SetAttribute %d %d\n", (int)attribute, value);
  logCall(line);
  int (*real)(SDL_GLattr, int) = (int (*)(SDL_GLattr, int))dlsym(RTLD_NEXT, "SDL_GL_SetAttribute");
  return real(attribute, value);
}

SDL_Surface *SDL_SetVideoMode(int width, int height, int bpp, Uint32 flags) {
  logCall("SDL_SetVideoMode\n");
  SDL_Surface *(*real)(int, int, int, Uint32) =
      (SDL_Surface * (*)(int, int, int, Uint32)) dlsym(RTLD_NEXT, "SDL_SetVideoMode");
  return real(width, height, bpp, flags);
}
