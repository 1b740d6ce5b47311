// The closing fade of picture and music.
#pragma once

// The song's master volume for a fade level: 255 at 0 and below, 0 at 1 and above.
int fadeVolume(double level);

// Lowers the music to fadeVolume(level) and lays the grey shade over the window with the
// level as its opacity.
void drawFade(double level, double grey);
