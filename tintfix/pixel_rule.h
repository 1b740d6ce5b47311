// SPDX-License-Identifier: MIT
// The per-pixel rule in single precision, shared by the scalar kernel and the SIMD tails.
// Every step is one correctly rounded IEEE operation, which the SIMD kernels reproduce
// lane by lane; anything that reorders or approximates them (fast-math) breaks that.
#pragma once

#include <cstddef>
#include <cstdint>

namespace tintfix {

constexpr float kAlphaMax = 255.0f;
constexpr int kColourMax = 255;

inline float unpremultiplyFactor(std::uint8_t alphaByte) {
  const float alpha = static_cast<float>(alphaByte) / kAlphaMax;
  return alpha > 0.0f ? 1.0f / alpha : 0.0f;
}

// Clamping after truncation gives the same byte as clamping the float at 255 first
// (255 is whole), and compiles without a branch.
inline std::uint8_t unpremultiplyChannel(std::uint8_t colour, float factor) {
  const int whole = static_cast<int>(static_cast<float>(colour) * factor);
  return static_cast<std::uint8_t>(whole < kColourMax ? whole : kColourMax);
}

inline void unpremultiplyPixel(std::uint8_t *pixel) {
  const float factor = unpremultiplyFactor(pixel[3]);
  pixel[0] = unpremultiplyChannel(pixel[0], factor);
  pixel[1] = unpremultiplyChannel(pixel[1], factor);
  pixel[2] = unpremultiplyChannel(pixel[2], factor);
}

// Pixels to convert one by one before `pixels` reaches an `alignment`-byte boundary;
// none when the start is not even pixel-aligned, as no count of pixels would get there.
inline std::size_t pixelsBeforeAlignment(const std::uint8_t *pixels, std::size_t count, std::size_t alignment) {
  const auto address = reinterpret_cast<std::uintptr_t>(pixels);
  if (address % 4 != 0) {
    return 0;
  }
  const std::size_t head = (alignment - address % alignment) % alignment / 4;
  return head < count ? head : count;
}

}  // namespace tintfix
