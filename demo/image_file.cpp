// SPDX-License-Identifier: MIT
#include "image_file.h"

#include "padded_source.h"
#include "png_layout.h"
#include "regular_file.h"

#include <SDL_image.h>

#include <cerrno>
#include <cstdint>
#include <cstring>

namespace {

// A failure inside the libraries: a system error when one was left behind, else the image
// library's own words.
SurfacePtr failed(std::string &reason) {
  reason = errno != 0 ? std::strerror(errno) : IMG_GetError();
  return nullptr;
}

SurfacePtr refuse(const char *why, std::string &reason) {
  reason = why;
  return nullptr;
}

// SDL_image 1.2 can give a surface that contradicts itself: a BMP claiming 65281 bits per
// pixel comes back as 1 bit, 225 bytes per pixel, no palette and a pitch of 0, and
// SDL_ConvertSurface reads through a null pointer on it.
bool hasCoherentLayout(const SDL_Surface *surface) {
  const SDL_PixelFormat *f = surface->format;
  if (f == nullptr || surface->w < 0 || surface->h < 0) {
    return false;
  }
  const int bits = f->BitsPerPixel;
  const bool paletted = bits == 1 || bits == 2 || bits == 4 || bits == 8;
  const bool packed = bits == 15 || bits == 16 || bits == 24 || bits == 32;
  if (!paletted && !packed) {
    return false;
  }
  if (f->BytesPerPixel != (bits + 7) / 8 || (paletted && f->palette == nullptr)) {
    return false;
  }
  if (surface->w == 0 || surface->h == 0) {
    return true;
  }
  const long rowBytes = (static_cast<long>(surface->w) * bits + 7) / 8;
  return surface->pixels != nullptr && surface->pitch >= rowBytes;
}

}  // namespace

SurfacePtr decodeImage(const char *path, std::string &reason) {
  // A system call that fails on the way leaves its error here; the decoder's own failures do not.
  errno = 0;
  std::uint64_t size = 0;
  FilePtr stream = openRegularFile(path, size, reason);
  if (!stream) {
    return nullptr;
  }
  const std::string problem = pngLayoutProblem(stream.get(), size);
  if (!problem.empty()) {
    return refuse(problem.c_str(), reason);
  }
  if (std::fseek(stream.get(), 0, SEEK_SET) != 0) {
    return failed(reason);
  }

  SDL_RWops *file = SDL_RWFromFP(stream.get(), 1);
  if (file == nullptr) {
    return failed(reason);
  }
  stream.release();
  SDL_RWops *padded = paddedSource(file);
  if (padded == nullptr) {
    return failed(reason);
  }
  // The file name's extension, as IMG_Load passes it: some formats are only known by it.
  const char *dot = std::strrchr(path, '.');
  std::string type = dot != nullptr ? dot + 1 : "";
  SurfacePtr image(IMG_LoadTyped_RW(padded, 1, dot != nullptr ? type.data() : nullptr));
  if (!image) {
    return failed(reason);
  }
  if (!hasCoherentLayout(image.get())) {
    return refuse("Damaged image: its pixel format contradicts itself", reason);
  }
  return image;
}
