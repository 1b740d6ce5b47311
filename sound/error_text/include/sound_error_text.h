// SPDX-License-Identifier: MIT
// Texts for the sound library's error codes, shared by the demo and the sonavox module.
#pragma once

#include <cstdint>

// Never null; codes outside 0..18 (negative ones included) give "Unknown error".
const char *soundErrorText(int32_t code);
