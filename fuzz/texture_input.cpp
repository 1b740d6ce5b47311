// SPDX-License-Identifier: MIT
// Arbitrary bytes as a texture image: decoded the way loadTexture decodes, then
// converted to colour-keyed texels (everything but the GL upload).
#include "image_file.h"
#include "input_file.h"
#include "inputs.h"
#include "keyed_texels.h"
#include "texture_size.h"

#include <SDL.h>
#include <SDL_image.h>

#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <new>
#include <string>

namespace {

// The loader itself would try any size; beyond this the run only measures the allocator.
constexpr std::uint64_t kMaxPixels = 4096 * 4096;

void check(bool ok) {
  if (!ok) {
    std::abort();
  }
}

// Debian's SDL_image 1.2 GIF decoder reads through a null pointer on some damaged files
// (fuzz/found/texture-gif-*); kept out so the run can look further.
bool isGif(const std::uint8_t *data, std::size_t size) { return size >= 4 && std::memcmp(data, "GIF8", 4) == 0; }

}  // namespace

namespace fuzz {

void textureInput(const std::uint8_t *data, std::size_t size) {
  if (isGif(data, size)) {
    return;
  }
  std::string reason;
  const SurfacePtr image = decodeImage(writeInput(data, size), reason);
  if (image == nullptr) {
    return;
  }
  check(image->w >= 0 && image->h >= 0);
  const std::uint64_t pixels = static_cast<std::uint64_t>(image->w) * static_cast<std::uint64_t>(image->h);
  if (pixels <= kMaxPixels) {
    textureSizeWarnings(image->w, image->h);
    std::unique_ptr<unsigned char[]> texels(new unsigned char[pixels * 4]);
    if (surfaceToRgba(image.get(), texels.get())) {
      // The colour key: alpha 255 for exact black and 0 for everything else.
      for (std::uint64_t i = 0; i < pixels; ++i) {
        const unsigned char *t = &texels[i * 4];
        check(t[3] == ((t[0] | t[1] | t[2]) == 0 ? 255 : 0));
      }
    }
  }
}

}  // namespace fuzz
