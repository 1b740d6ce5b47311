// SPDX-License-Identifier: MIT
// What each harness does with one input, shared by the fuzzers and by the normal
// build's replay of every input a fuzzer found a fault with. A failed check aborts.
#pragma once

#include <cstddef>
#include <cstdint>

namespace fuzz {

void moduleInput(const std::uint8_t *data, std::size_t size);

// The sound library started on its silent output, once per process, before streamInput.
void startSilentLibrary();
void streamInput(const std::uint8_t *data, std::size_t size);

void textureInput(const std::uint8_t *data, std::size_t size);

}  // namespace fuzz
