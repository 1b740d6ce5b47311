#include "demo_clock.h"

#include <SDL.h>

namespace {

// The scale is the single-precision 0.001 widened, so times match the original tick arithmetic.
constexpr double kSecondsPerTick = static_cast<double>(0.001f);

double clockOrigin = 0.0;

double tickSeconds() { return static_cast<double>(SDL_GetTicks()) * kSecondsPerTick; }

}  // namespace

double demoTime() { return tickSeconds() - clockOrigin; }

void resetDemoTime() { clockOrigin = tickSeconds(); }
