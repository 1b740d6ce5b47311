// SPDX-License-Identifier: MIT
#include "demo_clock.h"

#include <SDL.h>

namespace {

// The scale is the single-precision 0.001 widened: the demo's times keep their float tick scale.
constexpr double kSecondsPerTick = static_cast<double>(0.001f);

double tickSeconds() { return static_cast<double>(SDL_GetTicks()) * kSecondsPerTick; }

}  // namespace

TickClock::TickClock() : origin_(tickSeconds()) {}

double TickClock::seconds() const { return tickSeconds() - origin_; }

double SteppedClock::seconds() const { return static_cast<double>(steps_) / stepsPerSecond_; }
