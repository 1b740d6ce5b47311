// SPDX-License-Identifier: MIT
// The loaders under test take paths: each harness process writes every input to one file of its own.
#pragma once

#include <cstddef>
#include <cstdint>

namespace fuzz {

// Replaces the file's contents with `data` and returns its path (removed when the process exits).
const char *writeInput(const std::uint8_t *data, std::size_t size);

}  // namespace fuzz
