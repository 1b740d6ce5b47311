// SPDX-License-Identifier: MIT
// Every kernel the CPU has, against a model of the rule worked in double precision and
// rounded to single at each step; also built with the sanitizers, which skip Python tests.
#include "unpremultiply.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <memory>
#include <ostream>
#include <random>
#include <vector>

namespace tintfix {
// Test names and failure messages show the kernel by name.
void PrintTo(Kernel kernel, std::ostream *out) { *out << kernelName(kernel); }
}  // namespace tintfix

namespace {

using tintfix::Kernel;

constexpr std::uint8_t kGuard = 0xA5;

std::uint8_t modelChannel(int colour, int alphaByte) {
  const float alpha = static_cast<float>(alphaByte / 255.0);
  const float factor = alpha > 0.0f ? static_cast<float>(1.0 / alpha) : 0.0f;
  float v = static_cast<float>(colour * static_cast<double>(factor));
  if (v > 255.0f) {
    v = 255.0f;
  }
  return static_cast<std::uint8_t>(std::trunc(v));
}

std::vector<std::uint8_t> model(std::vector<std::uint8_t> pixels) {
  for (std::size_t k = 0; k + 4 <= pixels.size(); k += 4) {
    for (int c = 0; c < 3; ++c) {
      pixels[k + c] = modelChannel(pixels[k + c], pixels[k + 3]);
    }
  }
  return pixels;
}

std::vector<std::uint8_t> randomPixels(std::size_t count, unsigned seed) {
  std::mt19937 rng(seed);
  std::vector<std::uint8_t> pixels(4 * count);
  for (auto &byte : pixels) {
    byte = static_cast<std::uint8_t>(rng());
  }
  return pixels;
}

class TintfixKernel : public testing::TestWithParam<Kernel> {
 protected:
  void SetUp() override {
    if (!tintfix::kernelSupported(GetParam())) {
      GTEST_SKIP() << "no " << tintfix::kernelName(GetParam()) << " here";
    }
  }
  void run(std::uint8_t *pixels, std::size_t count) { tintfix::unpremultiply(pixels, count, GetParam()); }
};

TEST_P(TintfixKernel, EveryColourAlphaPair) {
  // Each channel carries a different bijection of c, so every channel position sees all
  // 65,536 pairs and a swap of channels or lanes shows.
  std::vector<std::uint8_t> pixels;
  for (int a = 0; a < 256; ++a) {
    for (int c = 0; c < 256; ++c) {
      pixels.insert(pixels.end(), {static_cast<std::uint8_t>(c), static_cast<std::uint8_t>((c * 167 + 13) & 0xFF),
                                   static_cast<std::uint8_t>(255 - c), static_cast<std::uint8_t>(a)});
    }
  }
  const auto expected = model(pixels);
  run(pixels.data(), pixels.size() / 4);
  for (std::size_t k = 0; k < pixels.size(); ++k) {
    ASSERT_EQ(pixels[k], expected[k]) << "byte " << k % 4 << " of pixel " << k / 4;
  }
}

TEST_P(TintfixKernel, EveryLengthAndStartStaysInsideItsPixels) {
  constexpr std::size_t kTrailing = 67;  // more than a vector, not a whole pixel
  for (std::size_t offset = 0; offset < 64; ++offset) {
    for (std::size_t count = 0; count <= 40; ++count) {
      const auto source = randomPixels(count, static_cast<unsigned>(offset * 100 + count));
      std::vector<std::uint8_t> buffer(offset + source.size() + kTrailing, kGuard);
      std::copy(source.begin(), source.end(), buffer.begin() + static_cast<std::ptrdiff_t>(offset));
      run(buffer.data() + offset, count);
      std::vector<std::uint8_t> expected(offset, kGuard);
      const auto converted = model(source);
      expected.insert(expected.end(), converted.begin(), converted.end());
      expected.insert(expected.end(), kTrailing, kGuard);
      ASSERT_EQ(buffer, expected) << count << " pixels at offset " << offset;
    }
  }
}

TEST_P(TintfixKernel, BufferOfExactlyThePixels) {
  // Heap blocks of exactly the pixels' size: the sanitizer build reports any access past them.
  for (std::size_t count = 0; count <= 40; ++count) {
    const auto source = randomPixels(count, static_cast<unsigned>(count));
    const std::unique_ptr<std::uint8_t[]> pixels(new std::uint8_t[source.size()]);
    std::copy(source.begin(), source.end(), pixels.get());
    run(pixels.get(), count);
    EXPECT_EQ(std::vector<std::uint8_t>(pixels.get(), pixels.get() + source.size()), model(source)) << count;
  }
}

INSTANTIATE_TEST_SUITE_P(Every, TintfixKernel, testing::Values(Kernel::scalar, Kernel::avx2, Kernel::avx512),
                         [](const testing::TestParamInfo<Kernel> &info) { return tintfix::kernelName(info.param); });

TEST(TintfixKernelChoice, FastestIsTheWidestSupported) {
  EXPECT_TRUE(tintfix::kernelSupported(Kernel::scalar));
  const Kernel fastest = tintfix::fastestKernel();
  EXPECT_TRUE(tintfix::kernelSupported(fastest));
  if (tintfix::kernelSupported(Kernel::avx512)) {
    EXPECT_EQ(fastest, Kernel::avx512);
  }
}

}  // namespace
