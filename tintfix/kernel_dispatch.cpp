// SPDX-License-Identifier: MIT
// Picks the widest kernel the running CPU (and its OS) can execute.
#include "unpremultiply.h"

namespace tintfix {

// Names the kernels, tests which of them can run here, and passes pixels to the chosen one; scalar
// is the fallback throughout.
const char *kernelName(Kernel kernel) {
  switch (kernel) {
    case Kernel::avx512: return "avx512";
    case Kernel::avx2: return "avx2";
    case Kernel::scalar: break;
  }
  return "scalar";
}

bool kernelSupported(Kernel kernel) {
  __builtin_cpu_init();
  switch (kernel) {
    // Both features are required: a CPU with avx512f but no avx512bw gets AVX2 or scalar.
    case Kernel::avx512: return __builtin_cpu_supports("avx512f") && __builtin_cpu_supports("avx512bw");
    case Kernel::avx2: return __builtin_cpu_supports("avx2");
    case Kernel::scalar: break;
  }
  return true;
}

Kernel fastestKernel() {
  if (kernelSupported(Kernel::avx512)) {
    return Kernel::avx512;
  }
  if (kernelSupported(Kernel::avx2)) {
    return Kernel::avx2;
  }
  return Kernel::scalar;
}

// Does not check support: the caller must pass a kernel that kernelSupported accepts, such as
// fastestKernel's, or the CPU may meet an illegal instruction.
void unpremultiply(std::uint8_t *pixels, std::size_t count, Kernel kernel) {
  switch (kernel) {
    case Kernel::avx512: unpremultiplyAvx512(pixels, count); return;
    case Kernel::avx2: unpremultiplyAvx2(pixels, count); return;
    case Kernel::scalar: break;
  }
  unpremultiplyScalar(pixels, count);
}

}  // namespace tintfix
