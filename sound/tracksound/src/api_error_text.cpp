// SPDX-License-Identifier: MIT
// Exported text of each error code. The demo and sonavox print these, so the texts stay as
// they are, byte for byte (the out-of-memory one ends in a blank).
#include "tracksound.h"

#include <array>
#include <cstdint>

namespace {

// Sized by its texts, so that a missing one fails the check below instead of reading as null.
constexpr std::array kErrorTexts{
    "No errors",
    "Cannot call this command after FSOUND_Init.  Call FSOUND_Close first.",
    "This command failed because FSOUND_Init was not called",
    "Error initializing output device.",
    "The output device is already in use and cannot be reused.",
    "Playing the sound failed.",
    "Soundcard does not support the features needed for this soundsystem (16bit stereo output)",
    "Error setting cooperative level for hardware.",
    "Error creating hardware sound buffer.",
    "File not found",
    "Unknown file format",
    "Error loading file",
    "Not enough memory ",
    "The version number of this file format is not supported",
    "An invalid parameter was passed to this function",
    "Tried to use an EAX command on a non EAX enabled channel or output.",
    "Failed to allocate a new channel",
    "Recording not supported on this device",
    "Required Mediaplayer codec is not installed",
};
static_assert(kErrorTexts.size() == FSOUND_ERR_MEDIAPLAYER + 1, "one text for each error code of tracksound.h");

}  // namespace

extern "C" {

// Touches no state and takes no lock: callable before FSOUND_Init, from callbacks, from any thread.
const char *TRACKSOUND_ErrorString(int code) {
  // Unsigned view so that negative codes fall past the table.
  const auto index = static_cast<std::uint32_t>(code);
  return index < kErrorTexts.size() ? kErrorTexts[index] : "Unknown error";
}

}  // extern "C"
