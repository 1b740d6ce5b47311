// The presentation's frame loop and the rules it applies each pass.
#pragma once

#include <functional>
#include <string>

// Whether the sprite shows its rest pose for the music position: always in order 1, and
// elsewhere on every row but those with (row - 2) % 8 == 1 (the remainder truncated toward zero).
bool beatFlag(int order, int row);

// The window title for a demo time: the time with six decimals.
std::string captionText(double time);

// The fade level for a time since the fade began: 0 at its start, 1 five seconds later.
double fadeLevel(double secondsSinceFadeStart);

// Drains the event queue: Right and Left move the song one order from where the library says it
// is at that moment, Escape sets the quit request; everything else, the close request included,
// is dropped.
void handleKeyEvents(bool &quitRequested);

// Runs passes until Escape, the end of the fade or the song's end point, then prints the rate.
// Each finished pass is shown by swapping buffers, and draws the song's position heard while it
// is on the screen: ahead of now by what the last passes took from reading it to the swap, and
// half the time between swaps.
// Or each pass is handed to `presentFrame` instead, and draws the position heard now: the
// frame-by-frame recording, whose pictures belong to the sound mixed up to them.
void runFrameLoop();
void runFrameLoop(const std::function<void()> &presentFrame);
