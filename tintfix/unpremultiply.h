// SPDX-License-Identifier: MIT
// Turns premultiplied RGBA pixels back into straight colour, in place, with
// interchangeable kernels that give bit-identical results.
#pragma once

#include <cstddef>
#include <cstdint>

namespace tintfix {

enum class Kernel { scalar, avx2, avx512 };

// Every pixel is 4 bytes, the fourth being alpha; `count` pixels are packed back to back.
void unpremultiplyScalar(std::uint8_t *pixels, std::size_t count);
void unpremultiplyAvx2(std::uint8_t *pixels, std::size_t count);
void unpremultiplyAvx512(std::uint8_t *pixels, std::size_t count);

const char *kernelName(Kernel kernel);
bool kernelSupported(Kernel kernel);
Kernel fastestKernel();
void unpremultiply(std::uint8_t *pixels, std::size_t count, Kernel kernel);

}  // namespace tintfix
