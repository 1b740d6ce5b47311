// SPDX-License-Identifier: MIT
#include "keyed_texels.h"

#include "image_file.h"

#include <SDL.h>
#include <SDL_endian.h>

#include <cstddef>

namespace {

constexpr int kSourceBytesPerPixel = 3;
constexpr int kTexelBytes = 4;
constexpr unsigned char kKeyedAlpha = 255;
constexpr unsigned char kUnkeyedAlpha = 0;

// 24-bit pixels whose bytes lie R, G, B in memory on either byte order.
#if SDL_BYTEORDER == SDL_LIL_ENDIAN
constexpr Uint32 kRedMask = 0x0000FF, kGreenMask = 0x00FF00, kBlueMask = 0xFF0000;
#else
constexpr Uint32 kRedMask = 0xFF0000, kGreenMask = 0x00FF00, kBlueMask = 0x0000FF;
#endif

// With no alpha mask in the target, the conversion copies colours: the source's alpha and
// colour key are switched off for it rather than blended in.
SurfacePtr convertToPackedRgb(SDL_Surface *surface) {
  SurfacePtr layout(SDL_CreateRGBSurface(SDL_SWSURFACE, 1, 1, 24, kRedMask, kGreenMask, kBlueMask, 0));
  if (!layout) {
    return nullptr;
  }
  return SurfacePtr(SDL_ConvertSurface(surface, layout->format, SDL_SWSURFACE));
}

// What the decoder gives for 8-bit RGB pictures, the demo's own among them: read as it is.
bool isPackedRgb(const SDL_Surface *surface) {
  const SDL_PixelFormat *f = surface->format;
  return f->BytesPerPixel == kSourceBytesPerPixel && f->palette == nullptr && f->Rmask == kRedMask &&
         f->Gmask == kGreenMask && f->Bmask == kBlueMask;
}

void expandSurface(SDL_Surface *rgb, unsigned char *destination) {
  expandRgbRowsToRgba(destination, rgb->w, rgb->h, static_cast<const unsigned char *>(rgb->pixels), rgb->pitch);
}

}  // namespace

void expandRgbRowsToRgba(unsigned char *destination, int width, int height, const unsigned char *source,
                         int sourcePitch) {
  if (width <= 0 || height <= 0) {
    return;
  }
  const size_t w = static_cast<size_t>(width);
  for (int y = 0; y < height; ++y) {
    const unsigned char *in = source + static_cast<size_t>(y) * static_cast<size_t>(sourcePitch);
    unsigned char *out = destination + static_cast<size_t>(y) * w * kTexelBytes;
    for (size_t x = 0; x < w; ++x, in += kSourceBytesPerPixel, out += kTexelBytes) {
      out[0] = in[0];
      out[1] = in[1];
      out[2] = in[2];
      out[3] = (in[0] | in[1] | in[2]) == 0 ? kKeyedAlpha : kUnkeyedAlpha;
    }
  }
}

void expandRgbToRgba(unsigned char *destination, int width, int height, const unsigned char *source) {
  if (width <= 0 || height <= 0) {
    return;
  }
  expandRgbRowsToRgba(destination, width, height, source, width * kSourceBytesPerPixel);
}

bool surfaceToRgba(SDL_Surface *surface, unsigned char *destination) {
  if (isPackedRgb(surface)) {
    if (SDL_LockSurface(surface) != 0) {
      return false;
    }
    expandSurface(surface, destination);
    SDL_UnlockSurface(surface);
    return true;
  }
  SurfacePtr rgb = convertToPackedRgb(surface);
  if (!rgb) {
    return false;
  }
  if (SDL_LockSurface(rgb.get()) != 0) {
    return false;
  }
  expandSurface(rgb.get(), destination);
  SDL_UnlockSurface(rgb.get());
  return true;
}
