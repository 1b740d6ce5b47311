// The demo: a window, the song, and the frame loop until the presentation ends.
#include "demo_clock.h"
#include "display.h"
#include "frame_loop.h"
#include "music.h"
#include "process_guards.h"

#include <SDL.h>

#include <cstdio>

int main(int, char **) {
  reopenStandardDescriptors();
  keepTerminationSignalsFatal();
  // Lines appear as they happen even when the output is a pipe or a log.
  std::setvbuf(stdout, nullptr, _IOLBF, 0);

  initDisplay();
  initProjection();
  resetDemoTime();  // time 0 is before the song loads
  startMusic("data/plinkplon.xm");
  FMUSIC_SetOrder(musicModule, 1);  // order 0 is never heard
  runFrameLoop();
  SDL_Quit();
  return 0;
}
