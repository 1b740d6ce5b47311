// The demo clock: seconds since the last reset, read from the windowing library's tick count.
#pragma once

// Reads the tick count anew on every call; 0 before the first reset counts from library start.
double demoTime();
void resetDemoTime();
