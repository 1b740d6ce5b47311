// Image files to colour-keyed OpenGL textures: exactly-black texels get alpha 255, all others 0.
#pragma once

#include <GL/gl.h>

#include <cstdint>
#include <string>
#include <vector>

struct SDL_Surface;
struct SDL_RWops;

// Decodes the image, uploads it as an RGBA texture (left bound) and returns its name.
// An unreadable file prints "error loading texture '<path>': <reason>" on stderr and exits 1.
GLuint loadTexture(const char *path);

// True for x & (x - 1) == 0, so 0 counts.
bool isPowerOfTwo(int32_t x);

// width x height packed 3-byte pixels to 4-byte pixels with the colour-key alpha.
void expandRgbToRgba(unsigned char *destination, int width, int height, const unsigned char *source);
// The same for source rows that lie sourcePitch bytes apart.
void expandRgbRowsToRgba(unsigned char *destination, int width, int height, const unsigned char *source,
                         int sourcePitch);

// The loader's size warnings for a width x height image, each line complete with its line end.
std::vector<std::string> textureSizeWarnings(int width, int height);

// Fills destination (surface->w * surface->h * 4 bytes) with the surface's colours as texture
// pixels, whatever the surface's pixel format; its alpha, palette and colour key are not used.
// False, with the reason in SDL_GetError(), when the surface cannot be converted.
bool surfaceToRgba(SDL_Surface *surface, unsigned char *destination);

// Decodes an image file as loadTexture does: null, with the reason in errno or, when that is 0,
// in IMG_GetError(). Only regular files are read, and a FIFO is not waited on. A PNG's layout is
// checked first (pngLayoutProblem): a file claiming more than it holds or more than a surface
// takes fails before anything is allocated for it. A cut-off file fails instead of being read
// on past its end. A surface whose pixel format contradicts itself, as the decoder can make of a
// damaged file, is refused.
SDL_Surface *decodeImage(const char *path);

// The source decodeImage reads through, over an open file that it takes over (null, the file
// closed, when out of memory). Past the file's end each read gets its first few bytes as 0xFF,
// which no PNG chunk length allows, and the rest of its buffer untouched.
SDL_RWops *paddedSource(SDL_RWops *file);
