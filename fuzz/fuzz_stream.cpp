// SPDX-License-Identifier: MIT
#include "inputs.h"

// Hands each libFuzzer input to streamInput, with the silent library started once beforehand.
extern "C" int LLVMFuzzerInitialize(int *, char ***) {
  fuzz::startSilentLibrary();
  return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t *data, std::size_t size) {
  fuzz::streamInput(data, size);
  return 0;
}
