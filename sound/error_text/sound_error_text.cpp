// SPDX-License-Identifier: MIT
#include "sound_error_text.h"

#include "tracksound.h"

// The library owns the texts, so a program that links it alone prints the same ones.
const char *soundErrorText(int32_t code) { return TRACKSOUND_ErrorString(code); }
