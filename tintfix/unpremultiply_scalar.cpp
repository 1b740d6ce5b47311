// SPDX-License-Identifier: MIT
#include "pixel_rule.h"
#include "unpremultiply.h"

namespace tintfix {

// Converts pixels one by one in place, at any alignment; a zero count touches nothing.
void unpremultiplyScalar(std::uint8_t *pixels, std::size_t count) {
  for (std::size_t k = 0; k < count; ++k) {
    unpremultiplyPixel(pixels + 4 * k);
  }
}

}  // namespace tintfix
