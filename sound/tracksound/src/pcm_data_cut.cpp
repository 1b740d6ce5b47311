// SPDX-License-Identifier: MIT
#include "pcm_data_cut.h"

#include <cstring>

namespace tracksound {
namespace {

// ffmpeg writes 0xFFFFFFFF, sox 0x7FFFF000 (WAV) and 0x7F000008 (AIFF).
constexpr std::uint64_t kUnknownSize = 0x7F000000;
constexpr std::size_t kFirstChunk = 12;

bool tagIs(const std::vector<std::uint8_t> &head, std::size_t at, const char *tag) {
  return head.size() >= at + 4 && std::memcmp(head.data() + at, tag, 4) == 0;
}

std::uint64_t u32(const std::uint8_t *p, bool bigEndian) {
  std::uint64_t v = 0;
  for (int i = 0; i < 4; ++i) {
    v |= static_cast<std::uint64_t>(p[bigEndian ? 3 - i : i]) << (8 * i);
  }
  return v;
}

}  // namespace

bool pcmDataCut(const std::vector<std::uint8_t> &head, std::uint64_t fileSize) {
  const char *dataTag;
  bool bigEndian;
  if ((tagIs(head, 0, "RIFF") || tagIs(head, 0, "RIFX")) && tagIs(head, 8, "WAVE")) {
    dataTag = "data";
    bigEndian = tagIs(head, 0, "RIFX");
  } else if (tagIs(head, 0, "FORM") && (tagIs(head, 8, "AIFF") || tagIs(head, 8, "AIFC"))) {
    dataTag = "SSND";
    bigEndian = true;
  } else {
    return false;
  }
  // Chunks until the sound data's; one beyond the head leaves the judgement to the decoder.
  for (std::uint64_t at = kFirstChunk; at + 8 <= head.size();) {
    const std::uint64_t size = u32(head.data() + at + 4, bigEndian);
    if (tagIs(head, static_cast<std::size_t>(at), dataTag)) {
      return size < kUnknownSize && at + 8 + size > fileSize;
    }
    at += 8 + size + (size & 1);  // chunks are padded to an even length
  }
  return false;
}

}  // namespace tracksound
