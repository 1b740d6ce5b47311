// SPDX-License-Identifier: MIT
// The sizes a texture loads slowly at on some cards, warned of as the picture loads.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

// True for x & (x - 1) == 0, so 0 counts.
bool isPowerOfTwo(int32_t x);

// The loader's size warnings for a width x height image, each line complete with its line end.
std::vector<std::string> textureSizeWarnings(int width, int height);
