// SPDX-License-Identifier: MIT
#include "key_events.h"

#include <SDL.h>

void handleKeyEvents(FMUSIC_MODULE *song, bool &quitRequested) {
  SDL_Event event;
  while (SDL_PollEvent(&event)) {
    if (event.type != SDL_KEYDOWN) {
      continue;  // the close request included
    }
    switch (event.key.keysym.sym) {
      case SDLK_ESCAPE: quitRequested = true; break;
      // Each press acts on the order the library reports right then; the library bounds it.
      case SDLK_RIGHT: FMUSIC_SetOrder(song, FMUSIC_GetOrder(song) + 1); break;
      case SDLK_LEFT: FMUSIC_SetOrder(song, FMUSIC_GetOrder(song) - 1); break;
      default: break;
    }
  }
}
