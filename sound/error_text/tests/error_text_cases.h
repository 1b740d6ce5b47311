// SPDX-License-Identifier: MIT
// Every error code's text, as the demo and sonavox print it: shared by the wrapper's test and
// the library's own.
#pragma once

#include <cstdint>

namespace error_text_cases {

// Pairs each sound error code with the exact text expected for it, as a table that a parameterised
// test runs through row by row.
struct ErrorTextCase {
  int32_t code;
  const char *text;
};

// Texts are compared character by character, so the double blank in row 1 and the trailing blank
// in row 12 count. The rows after 18 probe the fallback: just past the end, far past it, just
// below zero and both ends of int32_t. Keep codes unique, because test names are built from them.
inline const ErrorTextCase kCases[] = {
    {0, "No errors"},
    {1, "Cannot call this command after FSOUND_Init.  Call FSOUND_Close first."},
    {2, "This command failed because FSOUND_Init was not called"},
    {3, "Error initializing output device."},
    {4, "The output device is already in use and cannot be reused."},
    {5, "Playing the sound failed."},
    {6, "Soundcard does not support the features needed for this soundsystem (16bit stereo output)"},
    {7, "Error setting cooperative level for hardware."},
    {8, "Error creating hardware sound buffer."},
    {9, "File not found"},
    {10, "Unknown file format"},
    {11, "Error loading file"},
    {12, "Not enough memory "},
    {13, "The version number of this file format is not supported"},
    {14, "An invalid parameter was passed to this function"},
    {15, "Tried to use an EAX command on a non EAX enabled channel or output."},
    {16, "Failed to allocate a new channel"},
    {17, "Recording not supported on this device"},
    {18, "Required Mediaplayer codec is not installed"},
    {19, "Unknown error"},
    {255, "Unknown error"},
    {-1, "Unknown error"},
    {INT32_MIN, "Unknown error"},
    {INT32_MAX, "Unknown error"},
};

}  // namespace error_text_cases
