// SPDX-License-Identifier: MIT
// The demo's pass against the bare loop it is measured by (clear, the backdrop's 5,240 quads,
// swap), in one window, taking turns so a change in the machine's load falls on both.
// Run from the repository root (the overlays load data/). Prints frames per second of each.
#include "backdrop.h"
#include "demo_clock.h"
#include "display.h"
#include "fade.h"
#include "frame_loop.h"
#include "key_events.h"
#include "logo_overlay.h"
#include "text_scroller.h"

#include <GL/gl.h>
#include <SDL.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <vector>

namespace {

constexpr int kWarmUpFrames = 10;

void drainEvents() {
  SDL_Event event;
  while (SDL_PollEvent(&event)) {
  }
}

void barePass(double t) {
  drainEvents();
  resetRenderState();
  glClear(GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT);
  drawBackdropAt(t);
  SDL_GL_SwapBuffers();
}

struct Overlays {
  LogoOverlay logo;
  BeatSprite sprite;
  TextScroller scroller{3};
};

// Everything the frame loop does in a pass but read the song, with the fade always on.
void demoPass(Overlays &overlays, double t) {
  SDL_WM_SetCaption(captionText(t).c_str(), nullptr);
  glPushAttrib(static_cast<GLbitfield>(0xFFFFFFFFu));
  bool quit = false;
  handleKeyEvents(nullptr, quit);  // no song: the arrow keys ask the library for nothing
  resetRenderState();
  glClear(GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT);
  drawBackdropAt(t);
  setupLighting();
  resetRenderState();
  overlays.logo.draw();
  overlays.sprite.draw(beatFlag(2, static_cast<int>(t * 8.0)) ? 1 : 0);
  overlays.scroller.draw(t);
  drawFade(0.5, 0.0);
  SDL_GL_SwapBuffers();
  glPopAttrib();
}

template <typename Pass>
double framesPerSecond(const DemoClock &clock, double seconds, Pass pass) {
  int frames = 0;
  const double start = clock.seconds();
  double now = start;
  while (now - start < seconds) {
    pass(now);
    ++frames;
    now = clock.seconds();
  }
  return frames / (now - start);
}

double median(std::vector<double> values) {
  std::sort(values.begin(), values.end());
  return values[values.size() / 2];
}

}  // namespace

int main(int argc, char **argv) {
  const int turns = argc > 1 ? std::atoi(argv[1]) : 5;
  const double seconds = argc > 2 ? std::atof(argv[2]) : 2.0;
  if (turns < 1 || !(seconds > 0.0)) {
    std::fprintf(stderr, "usage: %s [TURNS >= 1] [SECONDS PER TURN > 0]\n", argv[0]);
    return 2;
  }
  initDisplay();
  initProjection();
  const TickClock clock;
  Overlays overlays;
  // The driver compiles its pipelines on the first frames of each kind.
  for (int i = 0; i < kWarmUpFrames; ++i) {
    barePass(clock.seconds());
    demoPass(overlays, clock.seconds());
  }

  std::vector<double> bare, demo;
  for (int turn = 0; turn < turns; ++turn) {
    bare.push_back(framesPerSecond(clock, seconds, barePass));
    demo.push_back(framesPerSecond(clock, seconds, [&](double t) { demoPass(overlays, t); }));
    std::printf("turn %d: bare loop %7.1f fps, demo pass %7.1f fps\n", turn + 1, bare.back(), demo.back());
    std::fflush(stdout);
  }
  std::printf("median: bare loop %.1f fps, demo pass %.1f fps, ratio %.2f\n", median(bare), median(demo),
              median(demo) / median(bare));
  SDL_Quit();
  return 0;
}
