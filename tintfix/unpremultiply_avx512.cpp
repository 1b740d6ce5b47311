// Sixteen pixels per 512-bit vector, one pixel per 32-bit lane; the tail uses masked
// loads and stores, so no byte past the last pixel is read or written.
// GCC 12's AVX-512 headers seed unmasked results with a self-initialised placeholder,
// which warns when the ISA comes from a target attribute rather than -mavx512f.
#pragma GCC diagnostic push
#pragma GCC diagnostic ignored "-Wmaybe-uninitialized"
#include <immintrin.h>

#include "pixel_rule.h"
#include "unpremultiply.h"

#define TINTFIX_AVX512 __attribute__((target("avx512f")))

namespace tintfix {
namespace {

template <int Shift>
TINTFIX_AVX512 inline __m512i channel(__m512i pixels, __m512 factor) {
  const __m512i byte = _mm512_and_si512(_mm512_srli_epi32(pixels, Shift), _mm512_set1_epi32(0xFF));
  const __m512 v = _mm512_min_ps(_mm512_mul_ps(_mm512_cvtepi32_ps(byte), factor), _mm512_set1_ps(kColourMax));
  return _mm512_slli_epi32(_mm512_cvttps_epi32(v), Shift);
}

TINTFIX_AVX512 inline __m512i unpremultiply16(__m512i pixels) {
  const __m512i alphaByte = _mm512_srli_epi32(pixels, 24);
  const __mmask16 opaqueEnough = _mm512_test_epi32_mask(alphaByte, alphaByte);
  const __m512 alpha = _mm512_div_ps(_mm512_cvtepi32_ps(alphaByte), _mm512_set1_ps(kAlphaMax));
  // Masked-off lanes (alpha 0) are neither divided nor flagged, and come out as factor 0.
  const __m512 factor = _mm512_maskz_div_ps(opaqueEnough, _mm512_set1_ps(1.0f), alpha);
  __m512i out = _mm512_and_si512(pixels, _mm512_set1_epi32(static_cast<int>(0xFF000000u)));
  out = _mm512_or_si512(out, channel<0>(pixels, factor));
  out = _mm512_or_si512(out, channel<8>(pixels, factor));
  out = _mm512_or_si512(out, channel<16>(pixels, factor));
  return out;
}

}  // namespace

TINTFIX_AVX512 void unpremultiplyAvx512(std::uint8_t* pixels, std::size_t count) {
  constexpr std::size_t kLanes = 16;
  std::size_t k = 0;
  for (; k + kLanes <= count; k += kLanes) {
    void* at = pixels + 4 * k;
    _mm512_storeu_si512(at, unpremultiply16(_mm512_loadu_si512(at)));
  }
  if (k < count) {
    const auto rest = static_cast<__mmask16>((1u << (count - k)) - 1u);
    void* at = pixels + 4 * k;
    _mm512_mask_storeu_epi32(at, rest, unpremultiply16(_mm512_maskz_loadu_epi32(rest, at)));
  }
}

}  // namespace tintfix

#pragma GCC diagnostic pop
