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

constexpr int kTexelBytes = 4;

[[noreturn]] void failToLoad(const char *path, const char *reason) {
  std::fprintf(stderr, "error loading texture '%s': %s\n", path, reason);
  std::exit(1);
}

}  // namespace

GLuint uploadTexture(int width, int height, const unsigned char *texels) {
  GLuint name = 0;
  glGenTextures(1, &name);
  glBindTexture(GL_TEXTURE_2D, name);
  glTexImage2D(GL_TEXTURE_2D, 0, GL_RGBA, width, height, 0, GL_RGBA, GL_UNSIGNED_BYTE, texels);
  glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, GL_NEAREST);
  glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, GL_NEAREST);
  return name;
}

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
  std::unique_ptr<unsigned char[]> texels(new (std::nothrow) unsigned char[bytes]);
  if (!texels) {
    failToLoad(path, std::strerror(ENOMEM));
  }
  if (!surfaceToRgba(image.get(), texels.get())) {
    failToLoad(path, SDL_GetError());
  }
  image.reset();
  return uploadTexture(width, height, texels.get());
}
