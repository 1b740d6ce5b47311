// SPDX-License-Identifier: MIT
#include "texture_size.h"

#include <cstdio>

namespace {

// Builds the warning lines for textures that are not square or whose sides are not powers of two.
// The three checks are independent, so 300 x 200 gives three lines and 256 x 128 gives one. This
// helper fills in each line; patterns with one number ignore b.
std::string format(const char *pattern, int a, int b = 0) {
  char line[160];
  std::snprintf(line, sizeof line, pattern, a, b);
  return line;
}

}  // namespace

bool isPowerOfTwo(int32_t x) {
  // Unsigned, so that the most negative value wraps instead of overflowing.
  const uint32_t u = static_cast<uint32_t>(x);
  // Subtracting 1 flips the lowest set bit and those below it: 8 & 7 is 0, but 12 & 11 is 8.
  return (u & (u - 1u)) == 0u;
}

std::vector<std::string> textureSizeWarnings(int width, int height) {
  std::vector<std::string> lines;
  if (width != height) {
    lines.push_back(
        format("Warning: Texture width (%d) and height (%d) are not the same.  "
               "This might be slow on some cards?.\n",
               width, height));
  }
  if (!isPowerOfTwo(width)) {
    lines.push_back(
        format("Warning: Texture width (%d) is not a power of 2.  "
               "This might be slow on some cards.\n",
               width));
  }
  if (!isPowerOfTwo(height)) {
    lines.push_back(
        format("Warning: Texture height (%d) is not a power of 2.  "
               "This might be slow on some cards.\n",
               height));
  }
  return lines;
}
