// SPDX-License-Identifier: MIT
// One render of more than 2^30 frames, in a child with a deadline: a 32-bit sample
// index writes 4 GiB before the buffer.
#include "child_process.h"

#include <sys/mman.h>
#include <unistd.h>

#include <algorithm>
#include <cstdio>
#include <string>

namespace tracksound_test {
namespace {

bool check(bool ok, const char *what) {
  if (!ok) {
    std::fprintf(stderr, "failed: %s (error %d)\n", what, FSOUND_GetError());
  }
  return ok;
}

// A buffer of more than 2^30 frames (4 GiB) that costs 64 MiB: its first 4 GiB map one
// memory file over and over, and its last 64 KiB are memory of their own, filled with a
// pattern, so only the last frames rendered can clear them. Before it lie 4 GiB and
// more that nothing may touch: a 32-bit sample index would land there.
constexpr std::size_t kAlias = 64u << 20;
constexpr std::size_t kAliases = 64;
constexpr std::size_t kTail = 64u << 10;
constexpr std::size_t kGuard = (4ull << 30) + kTail;
constexpr int kHugeFrames = static_cast<int>((kAliases * kAlias + kTail) / 4);
constexpr int kCannotMap = 77;

int renderHugeBuffer() {
  const std::size_t bytes = kAliases * kAlias + kTail;
  void *reserved = mmap(nullptr, kGuard + bytes + kTail, PROT_NONE, MAP_PRIVATE | MAP_ANONYMOUS | MAP_NORESERVE, -1, 0);
  if (reserved == MAP_FAILED) {
    return kCannotMap;
  }
  auto *buffer = static_cast<unsigned char *>(reserved) + kGuard;
  const int file = memfd_create("tracksound huge render", 0);
  if (file < 0 || ftruncate(file, static_cast<off_t>(kAlias)) != 0) {
    return kCannotMap;
  }
  for (std::size_t i = 0; i < kAliases; ++i) {
    if (mmap(buffer + i * kAlias, kAlias, PROT_READ | PROT_WRITE, MAP_SHARED | MAP_FIXED, file, 0) == MAP_FAILED) {
      return kCannotMap;
    }
  }
  unsigned char *tail = buffer + kAliases * kAlias;
  if (mmap(tail, kTail, PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_ANONYMOUS | MAP_FIXED, -1, 0) == MAP_FAILED) {
    return kCannotMap;
  }
  std::fill(tail, tail + kTail, 0x55);
  if (!check(FSOUND_SetOutput(TRACKSOUND_OUTPUT_MANUAL) && FSOUND_Init(kRate, 32, 0), "init")) {
    return 1;
  }
  if (!check(TRACKSOUND_Render(reinterpret_cast<short *>(buffer), kHugeFrames) == kHugeFrames, "render")) {
    return 2;
  }
  if (!check(TRACKSOUND_GetHeardFrame() == kHugeFrames, "every frame mixed")) {
    return 3;
  }
  for (std::size_t i = 0; i < kTail; ++i) {
    if (!check(tail[i] == 0, "the last frames hold silence")) {
      return 4;
    }
  }
  FSOUND_Close();
  return 0;
}

// Twice the frame count overflows an int: the samples are still written where they belong.
TEST(Render, MoreThanTwoToTheThirtyFramesInOneCall) {
  const std::string result = runInChild(renderHugeBuffer, 600.0);
  if (result == "exit status " + std::to_string(kCannotMap)) {
    GTEST_SKIP() << "cannot map a 4 GiB buffer here";
  }
  EXPECT_EQ(result, "");
}

}  // namespace
}  // namespace tracksound_test
