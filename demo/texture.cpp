// SPDX-License-Identifier: MIT
#include "texture.h"

#include "image_file.h"
#include "keyed_texels.h"
#include "texture_size.h"

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <new>
#include <string>

namespace {

// Turns an image file into an uploaded texture in one run: decode, print the size warnings,
// convert to RGBA, upload. A failure in decoding, allocation or conversion ends the process, so
// callers get no error value for these.
constexpr int kTexelBytes = 4;

[[noreturn]] void failToLoad(const char *path, const char *reason) {
  std::fprintf(stderr, "error loading texture '%s': %s\n", path, reason);
  std::exit(1);
}

}  // namespace

GLuint loadTexture(const char *path) {
  std::string reason;
  SurfacePtr image = decodeImage(path, reason);
  if (!image) {
    failToLoad(path, reason.c_str());
  }
  const int width = image->w;
  const int height = image->h;
  for (const std::string &line : textureSizeWarnings(width, height)) {
    std::fputs(line.c_str(), stdout);
  }

  const size_t bytes = static_cast<size_t>(width) * static_cast<size_t>(height) * kTexelBytes;
  // The nothrow form returns null when memory runs out, which sends that case through failToLoad
  // too.
  std::unique_ptr<unsigned char[]> texels(new (std::nothrow) unsigned char[bytes]);
  if (!texels) {
    failToLoad(path, std::strerror(ENOMEM));
  }
  if (!surfaceToRgba(image.get(), texels.get())) {
    failToLoad(path, SDL_GetError());
  }
  // Frees the decoded surface before the upload; width and height were copied out earlier.
  image.reset();
  return uploadTexture(width, height, texels.get());
}
