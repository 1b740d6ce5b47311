// The demo clock: seconds since the last reset, read from the windowing library's tick count,
// or, for a recording, stepped by exactly one frame's time per pass.
#pragma once

// Reads the tick count anew on every call; 0 before the first reset counts from library start.
double demoTime();
void resetDemoTime();

// From now on, demoTime() is the number of steps taken (none yet) over `framesPerSecond`.
void useSteppedClock(int framesPerSecond);
void stepDemoClock();
