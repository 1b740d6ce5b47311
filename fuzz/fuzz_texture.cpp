// SPDX-License-Identifier: MIT
#include "inputs.h"

// Hands each libFuzzer input to textureInput and reports it as run.
extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t *data, std::size_t size) {
  fuzz::textureInput(data, size);
  return 0;
}
