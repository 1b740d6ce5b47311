// SPDX-License-Identifier: MIT
// Pictures to colour-keyed texture pixels: exactly-black pixels get alpha 255, all others 0.
#pragma once

struct SDL_Surface;

// width x height packed 3-byte pixels to 4-byte pixels with the colour-key alpha.
void expandRgbToRgba(unsigned char *destination, int width, int height, const unsigned char *source);
// The same for source rows that lie sourcePitch bytes apart.
void expandRgbRowsToRgba(unsigned char *destination, int width, int height, const unsigned char *source,
                         int sourcePitch);

// Fills destination (surface->w * surface->h * 4 bytes) with the surface's colours as texture
// pixels, whatever the surface's pixel format; its alpha, palette and colour key are not used.
// False, with the reason in SDL_GetError(), when the surface cannot be converted.
bool surfaceToRgba(SDL_Surface *surface, unsigned char *destination);
