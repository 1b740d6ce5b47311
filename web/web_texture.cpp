// SPDX-License-Identifier: MIT
// Textures in the page: emscripten's SDL cannot lock a decoded surface while it draws with GL,
// so the file is decoded to plain pixels by stb_image instead, after the same checks as the
// program's. Messages and exits are the program's.
#include "keyed_texels.h"
#include "png_layout.h"
#include "regular_file.h"
#include "texture.h"
#include "texture_size.h"

#define STBI_ONLY_PNG
#define STB_IMAGE_IMPLEMENTATION
#include <stb_image.h>

#include <cstdio>
#include <cstdlib>
#include <memory>
#include <string>
#include <vector>

namespace {

constexpr int kRgbBytes = 3;
constexpr int kTexelBytes = 4;

[[noreturn]] void failToLoad(const char *path, const char *reason) {
  std::fprintf(stderr, "error loading texture '%s': %s\n", path, reason);
  std::exit(1);
}

struct PixelsFree {
  void operator()(stbi_uc *pixels) const { stbi_image_free(pixels); }
};

}  // namespace

GLuint loadTexture(const char *path) {
  std::string reason;
  std::uint64_t size = 0;
  FilePtr stream = openRegularFile(path, size, reason);
  if (!stream) {
    failToLoad(path, reason.c_str());
  }
  const std::string problem = pngLayoutProblem(stream.get(), size);
  if (!problem.empty()) {
    failToLoad(path, problem.c_str());
  }
  std::vector<stbi_uc> file(static_cast<std::size_t>(size));
  if (std::fseek(stream.get(), 0, SEEK_SET) != 0 ||
      std::fread(file.data(), 1, file.size(), stream.get()) != file.size()) {
    failToLoad(path, "Could not read the file");
  }
  int width = 0;
  int height = 0;
  int channels = 0;
  // Alpha is not used: the colour key makes it, as for the program.
  std::unique_ptr<stbi_uc, PixelsFree> rgb(
      stbi_load_from_memory(file.data(), static_cast<int>(file.size()), &width, &height, &channels, kRgbBytes));
  if (!rgb) {
    failToLoad(path, stbi_failure_reason());
  }
  for (const std::string &line : textureSizeWarnings(width, height)) {
    std::fputs(line.c_str(), stdout);
  }
  std::vector<unsigned char> texels(static_cast<std::size_t>(width) * static_cast<std::size_t>(height) * kTexelBytes);
  expandRgbToRgba(texels.data(), width, height, rgb.get());
  return uploadTexture(width, height, texels.data());
}
