// SPDX-License-Identifier: MIT
// The delay after the output that only the user can measure (a wireless headset, say).
#include "output.h"

#include <cstdlib>

namespace tracksound {
namespace {

constexpr long kMaxLatencyMs = 10000;

}  // namespace

long userLatencyMs() {
  const char *text = std::getenv("TRACKSOUND_LATENCY_MS");
  if (text == nullptr || *text == '\0') {
    return 0;
  }
  char *end = nullptr;
  const long ms = std::strtol(text, &end, 10);
  if (*end != '\0' || ms < 0 || ms > kMaxLatencyMs) {
    return 0;
  }
  return ms;
}

}  // namespace tracksound
