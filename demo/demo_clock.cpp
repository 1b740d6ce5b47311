#include "demo_clock.h"

#include <SDL.h>

namespace {

// The scale is the single-precision 0.001 widened, so times match the original tick arithmetic.
constexpr double kSecondsPerTick = static_cast<double>(0.001f);

double clockOrigin = 0.0;
int stepsPerSecond = 0;  // 0: the real clock
long steps = 0;

double tickSeconds() { return static_cast<double>(SDL_GetTicks()) * kSecondsPerTick; }

}  // namespace

double demoTime() {
  if (stepsPerSecond > 0) return static_cast<double>(steps) / stepsPerSecond;
  return tickSeconds() - clockOrigin;
}

void resetDemoTime() {
  clockOrigin = tickSeconds();
  steps = 0;
}

void useSteppedClock(int framesPerSecond) {
  stepsPerSecond = framesPerSecond;
  steps = 0;
}

void stepDemoClock() { ++steps; }
