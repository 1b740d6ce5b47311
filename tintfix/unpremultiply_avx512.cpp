// SPDX-License-Identifier: MIT
// Sixteen pixels per 512-bit vector, one pixel per 32-bit lane. Head and tail use masked
// loads and stores, so no byte outside the pixels is read or written, and the body runs
// on whole cache lines whenever the start is pixel-aligned.
// GCC 12's AVX-512 headers seed unmasked results with a self-initialised placeholder,
// which warns when the ISA comes from a target attribute rather than -mavx512f.
#pragma GCC diagnostic push
#pragma GCC diagnostic ignored "-Wmaybe-uninitialized"
#include "pixel_rule.h"
#include "unpremultiply.h"

#include <immintrin.h>

#define TINTFIX_AVX512 __attribute__((target("avx512f,avx512bw")))

namespace tintfix {
namespace {

constexpr std::size_t kLanes = 16;

TINTFIX_AVX512 inline __m512i scaled(__m512i channel, __m512 factor) {
  return _mm512_cvttps_epi32(_mm512_mul_ps(_mm512_cvtepi32_ps(channel), factor));
}

TINTFIX_AVX512 inline __m512i unpremultiply16(__m512i pixels) {
  const __m512i alphaByte = _mm512_srli_epi32(pixels, 24);
  const __mmask16 visible = _mm512_test_epi32_mask(alphaByte, alphaByte);
  const __m512 alpha = _mm512_div_ps(_mm512_cvtepi32_ps(alphaByte), _mm512_set1_ps(kAlphaMax));
  // Masked-off lanes (alpha 0) are neither divided nor flagged, and come out as factor 0.
  const __m512 factor = _mm512_maskz_div_ps(visible, _mm512_set1_ps(1.0f), alpha);

  const __m512i byte1 =
      _mm512_broadcast_i32x4(_mm_setr_epi8(1, -1, -1, -1, 5, -1, -1, -1, 9, -1, -1, -1, 13, -1, -1, -1));
  const __m512i byte2 =
      _mm512_broadcast_i32x4(_mm_setr_epi8(2, -1, -1, -1, 6, -1, -1, -1, 10, -1, -1, -1, 14, -1, -1, -1));
  const __m512i c0 = scaled(_mm512_and_si512(pixels, _mm512_set1_epi32(0xFF)), factor);
  const __m512i c1 = scaled(_mm512_shuffle_epi8(pixels, byte1), factor);
  const __m512i c2 = scaled(_mm512_shuffle_epi8(pixels, byte2), factor);

  // The saturating packs clamp products above 255; per 128-bit quarter they leave four
  // bytes of channel 0, then of 1, of 2 and of alpha, which the shuffle interleaves.
  const __m512i planar = _mm512_packus_epi16(_mm512_packs_epi32(c0, c1), _mm512_packs_epi32(c2, alphaByte));
  const __m512i interleave =
      _mm512_broadcast_i32x4(_mm_setr_epi8(0, 4, 8, 12, 1, 5, 9, 13, 2, 6, 10, 14, 3, 7, 11, 15));
  return _mm512_shuffle_epi8(planar, interleave);
}

TINTFIX_AVX512 inline void unpremultiplyMasked(std::uint8_t *at, std::size_t count) {
  const auto lanes = static_cast<__mmask16>((1u << count) - 1u);
  _mm512_mask_storeu_epi32(at, lanes, unpremultiply16(_mm512_maskz_loadu_epi32(lanes, at)));
}

}  // namespace

TINTFIX_AVX512 void unpremultiplyAvx512(std::uint8_t *pixels, std::size_t count) {
  std::size_t k = pixelsBeforeAlignment(pixels, count, sizeof(__m512i));
  if (k > 0) {
    unpremultiplyMasked(pixels, k);
  }
  for (; k + kLanes <= count; k += kLanes) {
    void *at = pixels + 4 * k;
    _mm512_storeu_si512(at, unpremultiply16(_mm512_loadu_si512(at)));
  }
  if (k < count) {
    unpremultiplyMasked(pixels + 4 * k, count - k);
  }
}

}  // namespace tintfix

#pragma GCC diagnostic pop
