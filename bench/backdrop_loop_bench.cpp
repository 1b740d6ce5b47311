// The bare loop the demo's frame rate is measured against: clear, the backdrop's 5,240 quads,
// swap, in the demo's window with its render state. Prints the frames per second.
#include "backdrop.h"
#include "demo_clock.h"
#include "display.h"

#include <GL/gl.h>
#include <SDL.h>

#include <cstdio>
#include <cstdlib>

namespace {

constexpr int kWarmUpFrames = 10;

}  // namespace

int main(int argc, char **argv) {
  const double seconds = argc > 1 ? std::atof(argv[1]) : 8.0;
  if (!(seconds > 0.0)) {
    std::fprintf(stderr, "usage: %s [SECONDS > 0]\n", argv[0]);
    return 2;
  }
  initDisplay();
  initProjection();
  resetDemoTime();

  auto pass = [](double t) {
    SDL_Event event;
    while (SDL_PollEvent(&event)) {
    }
    resetRenderState();
    glClear(GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT);
    drawBackdropAt(t);
    SDL_GL_SwapBuffers();
  };
  // The driver compiles its pipelines on the first frames; they are not the loop's rate.
  for (int i = 0; i < kWarmUpFrames; ++i) pass(demoTime());

  int frames = 0;
  const double start = demoTime();
  double now = start;
  while (now - start < seconds) {
    pass(now);
    ++frames;
    now = demoTime();
  }
  std::printf("FPS = %f\n", frames / (now - start));
  SDL_Quit();
  return 0;
}
