// Eight pixels per 256-bit vector, one pixel per 32-bit lane; compiled for AVX2 per
// function so the module as a whole still runs on any x86-64.
#include <immintrin.h>

#include "pixel_rule.h"
#include "unpremultiply.h"

#define TINTFIX_AVX2 __attribute__((target("avx2")))

namespace tintfix {
namespace {

template <int Shift>
TINTFIX_AVX2 inline __m256i channel(__m256i pixels, __m256 factor) {
  const __m256i byte = _mm256_and_si256(_mm256_srli_epi32(pixels, Shift), _mm256_set1_epi32(0xFF));
  const __m256 v = _mm256_min_ps(_mm256_mul_ps(_mm256_cvtepi32_ps(byte), factor), _mm256_set1_ps(kColourMax));
  return _mm256_slli_epi32(_mm256_cvttps_epi32(v), Shift);
}

TINTFIX_AVX2 inline __m256i unpremultiply8(__m256i pixels) {
  const __m256i alphaByte = _mm256_srli_epi32(pixels, 24);
  const __m256 opaqueEnough = _mm256_castsi256_ps(_mm256_cmpgt_epi32(alphaByte, _mm256_setzero_si256()));
  const __m256 alpha = _mm256_div_ps(_mm256_cvtepi32_ps(alphaByte), _mm256_set1_ps(kAlphaMax));
  // Alpha-0 lanes divide 1 by 1 instead of by 0 (no FP exception flags), then get factor 0.
  const __m256 divisor = _mm256_or_ps(alpha, _mm256_andnot_ps(opaqueEnough, _mm256_set1_ps(1.0f)));
  const __m256 factor = _mm256_and_ps(_mm256_div_ps(_mm256_set1_ps(1.0f), divisor), opaqueEnough);
  __m256i out = _mm256_and_si256(pixels, _mm256_set1_epi32(static_cast<int>(0xFF000000u)));
  out = _mm256_or_si256(out, channel<0>(pixels, factor));
  out = _mm256_or_si256(out, channel<8>(pixels, factor));
  out = _mm256_or_si256(out, channel<16>(pixels, factor));
  return out;
}

}  // namespace

TINTFIX_AVX2 void unpremultiplyAvx2(std::uint8_t* pixels, std::size_t count) {
  constexpr std::size_t kLanes = 8;
  std::size_t k = 0;
  for (; k + kLanes <= count; k += kLanes) {
    auto* at = reinterpret_cast<__m256i*>(pixels + 4 * k);
    _mm256_storeu_si256(at, unpremultiply8(_mm256_loadu_si256(at)));
  }
  for (; k < count; ++k) unpremultiplyPixel(pixels + 4 * k);
}

}  // namespace tintfix
