// SPDX-License-Identifier: MIT
// Eight pixels per 256-bit vector, one pixel per 32-bit lane; compiled for AVX2 per
// function so the module as a whole still runs on any x86-64.
#include "pixel_rule.h"
#include "unpremultiply.h"

#include <immintrin.h>

#define TINTFIX_AVX2 __attribute__((target("avx2")))

namespace tintfix {
namespace {

constexpr std::size_t kLanes = 8;

TINTFIX_AVX2 inline __m256i scaled(__m256i channel, __m256 factor) {
  return _mm256_cvttps_epi32(_mm256_mul_ps(_mm256_cvtepi32_ps(channel), factor));
}

TINTFIX_AVX2 inline __m256i unpremultiply8(__m256i pixels) {
  const __m256 one = _mm256_set1_ps(1.0f);
  const __m256i alphaByte = _mm256_srli_epi32(pixels, 24);
  const __m256 visible = _mm256_castsi256_ps(_mm256_cmpgt_epi32(alphaByte, _mm256_setzero_si256()));
  const __m256 alpha = _mm256_div_ps(_mm256_cvtepi32_ps(alphaByte), _mm256_set1_ps(kAlphaMax));
  // Alpha-0 lanes divide 1 by 1 instead of by 0 (no FP exception flags), then get factor 0.
  const __m256 divisor = _mm256_or_ps(alpha, _mm256_andnot_ps(visible, one));
  const __m256 factor = _mm256_and_ps(_mm256_div_ps(one, divisor), visible);

  const __m256i byte1 = _mm256_setr_epi8(1, -1, -1, -1, 5, -1, -1, -1, 9, -1, -1, -1, 13, -1, -1, -1, 1, -1, -1, -1, 5,
                                         -1, -1, -1, 9, -1, -1, -1, 13, -1, -1, -1);
  const __m256i byte2 = _mm256_setr_epi8(2, -1, -1, -1, 6, -1, -1, -1, 10, -1, -1, -1, 14, -1, -1, -1, 2, -1, -1, -1, 6,
                                         -1, -1, -1, 10, -1, -1, -1, 14, -1, -1, -1);
  const __m256i c0 = scaled(_mm256_and_si256(pixels, _mm256_set1_epi32(0xFF)), factor);
  const __m256i c1 = scaled(_mm256_shuffle_epi8(pixels, byte1), factor);
  const __m256i c2 = scaled(_mm256_shuffle_epi8(pixels, byte2), factor);

  // The saturating packs clamp products above 255; per 128-bit half they leave four
  // bytes of channel 0, then of 1, of 2 and of alpha, which the shuffle interleaves.
  const __m256i planar = _mm256_packus_epi16(_mm256_packs_epi32(c0, c1), _mm256_packs_epi32(c2, alphaByte));
  const __m256i interleave = _mm256_setr_epi8(0, 4, 8, 12, 1, 5, 9, 13, 2, 6, 10, 14, 3, 7, 11, 15, 0, 4, 8, 12, 1, 5,
                                              9, 13, 2, 6, 10, 14, 3, 7, 11, 15);
  return _mm256_shuffle_epi8(planar, interleave);
}

}  // namespace

TINTFIX_AVX2 void unpremultiplyAvx2(std::uint8_t *pixels, std::size_t count) {
  std::size_t k = 0;
  for (const std::size_t head = pixelsBeforeAlignment(pixels, count, sizeof(__m256i)); k < head; ++k) {
    unpremultiplyPixel(pixels + 4 * k);
  }
  for (; k + kLanes <= count; k += kLanes) {
    auto *at = reinterpret_cast<__m256i *>(pixels + 4 * k);
    _mm256_storeu_si256(at, unpremultiply8(_mm256_loadu_si256(at)));
  }
  for (; k < count; ++k) {
    unpremultiplyPixel(pixels + 4 * k);
  }
}

}  // namespace tintfix
