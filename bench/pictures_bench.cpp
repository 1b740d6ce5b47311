// SPDX-License-Identifier: MIT
// What the pictures cost a frame: loading each image, and drawing the logo, the sprite and the
// scroller, each over a cleared window and finished with glFinish, against a clear alone.
// Run from the repository root (it reads data/). Prints microseconds, best and median of rounds.
#include "display.h"
#include "logo_overlay.h"
#include "text_scroller.h"
#include "texture.h"

#include <GL/gl.h>
#include <SDL.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <functional>
#include <string>
#include <vector>

namespace {

using Clock = std::chrono::steady_clock;

struct Candidate {
  std::string name;
  std::function<void()> work;
  std::vector<double> microseconds;
};

double microsecondsSince(Clock::time_point start) {
  return std::chrono::duration<double, std::micro>(Clock::now() - start).count();
}

void report(const Candidate &c) {
  std::vector<double> v = c.microseconds;
  std::sort(v.begin(), v.end());
  std::printf("%-34s best %10.1f us   median %10.1f us\n", c.name.c_str(), v.front(), v[v.size() / 2]);
}

// Candidates take turns in each round, so a change in the machine's load falls on all of them.
void run(std::vector<Candidate> &candidates, int rounds, int repeats) {
  for (int r = 0; r < rounds; ++r) {
    for (Candidate &c : candidates) {
      const auto start = Clock::now();
      for (int i = 0; i < repeats; ++i) {
        c.work();
      }
      c.microseconds.push_back(microsecondsSince(start) / repeats);
    }
  }
  for (const Candidate &c : candidates) {
    report(c);
  }
}

void loadAndDelete(const char *path) {
  GLuint name = loadTexture(path);
  glFinish();
  glDeleteTextures(1, &name);
}

}  // namespace

int main(int argc, char **argv) {
  const int rounds = argc > 1 ? std::atoi(argv[1]) : 9;
  if (rounds < 1) {
    std::fprintf(stderr, "usage: %s [ROUNDS >= 1]\n", argv[0]);
    return 2;
  }
  initDisplay();
  initProjection();

  std::printf("loading (decode, convert, upload), per image:\n");
  std::vector<Candidate> loads = {
      {"loadTexture data/tame.png 512x512", [] { loadAndDelete("data/tame.png"); }, {}},
      {"loadTexture data/gabber.png 512x512", [] { loadAndDelete("data/gabber.png"); }, {}},
      {"loadTexture data/font_12x12.png", [] { loadAndDelete("data/font_12x12.png"); }, {}},
  };
  run(loads, rounds, 5);

  LogoOverlay logo;
  BeatSprite sprite;
  TextScroller scroller(3);
  scroller.draw(0.0);
  // The scroller at a time when its line crosses the whole window.
  const double scrollerTime = 9.0;

  auto frame = [](const std::function<void()> &draw) {
    return [draw] {
      resetRenderState();
      glClear(GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT);
      draw();
      glFinish();
    };
  };
  std::printf("drawing, per frame (clear + draw + glFinish):\n");
  std::vector<Candidate> draws = {
      {"clear only", frame([] {}), {}},
      {"LogoOverlay::draw", frame([&] { logo.draw(); }), {}},
      {"BeatSprite::draw", frame([&] { sprite.draw(1); }), {}},
      {"TextScroller::draw", frame([&] { scroller.draw(scrollerTime); }), {}},
      {"all three",
       frame([&] {
         logo.draw();
         sprite.draw(0);
         scroller.draw(scrollerTime);
       }),
       {}},
  };
  run(draws, rounds, 40);
  SDL_Quit();
  return 0;
}
