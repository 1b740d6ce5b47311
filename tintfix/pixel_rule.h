// The per-pixel rule in single precision, shared by the scalar kernel and the SIMD tails.
// Every step is one correctly rounded IEEE operation, which the SIMD kernels reproduce
// lane by lane; anything that reorders or approximates them (fast-math) breaks that.
#pragma once

#include <cstdint>

namespace tintfix {

constexpr float kAlphaMax = 255.0f;
constexpr float kColourMax = 255.0f;

inline float unpremultiplyFactor(std::uint8_t alphaByte) {
  const float alpha = static_cast<float>(alphaByte) / kAlphaMax;
  return alpha > 0.0f ? 1.0f / alpha : 0.0f;
}

inline std::uint8_t unpremultiplyChannel(std::uint8_t colour, float factor) {
  float v = static_cast<float>(colour) * factor;
  if (v > kColourMax) v = kColourMax;
  return static_cast<std::uint8_t>(v);  // truncation, not rounding
}

inline void unpremultiplyPixel(std::uint8_t* pixel) {
  const float factor = unpremultiplyFactor(pixel[3]);
  pixel[0] = unpremultiplyChannel(pixel[0], factor);
  pixel[1] = unpremultiplyChannel(pixel[1], factor);
  pixel[2] = unpremultiplyChannel(pixel[2], factor);
}

}  // namespace tintfix
