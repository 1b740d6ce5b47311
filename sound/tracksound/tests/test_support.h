// SPDX-License-Identifier: MIT
// Shared by the sound library's tests: fixture paths, a started library, polling.
#pragma once

#include "tracksound.h"

#include <gtest/gtest.h>

#include <chrono>
#include <functional>
#include <string>
#include <thread>

namespace tracksound_test {

// A file made by make_fixtures.py at build time.
inline std::string fixture(const std::string &name) { return std::string(TRACKSOUND_FIXTURE_DIR) + "/" + name; }

constexpr int kRate = 44100;
// The sine in tone.*: centred on this bin at 44.1 kHz; this many frames long.
constexpr int kToneBin = 40;
constexpr long kToneFrames = 110295;

using Clock = std::chrono::steady_clock;

inline double secondsSince(Clock::time_point start) {
  return std::chrono::duration<double>(Clock::now() - start).count();
}

inline void sleepSeconds(double s) { std::this_thread::sleep_for(std::chrono::duration<double>(s)); }

// Polls until `done` holds or `timeout` seconds pass; returns whether it held.
inline bool waitFor(const std::function<bool()> &done, double timeout) {
  const auto start = Clock::now();
  while (!done()) {
    if (secondsSince(start) > timeout) {
      return false;
    }
    sleepSeconds(0.005);
  }
  return true;
}

// The library started on its silent output, closed again after each test.
class SilentLibrary : public ::testing::Test {
 protected:
  void SetUp() override {
    ASSERT_TRUE(FSOUND_SetOutput(FSOUND_OUTPUT_NOSOUND));
    ASSERT_TRUE(FSOUND_Init(kRate, 32, 0)) << FSOUND_GetError();
  }
  void TearDown() override { FSOUND_Close(); }

  FMUSIC_MODULE *loadSong(const std::string &name) {
    FMUSIC_MODULE *mod = FMUSIC_LoadSong(fixture(name).c_str());
    EXPECT_NE(mod, nullptr) << name << ": error " << FSOUND_GetError();
    return mod;
  }
  FSOUND_STREAM *openStream(const std::string &name, unsigned mode = FSOUND_NORMAL | FSOUND_ACCURATETIME) {
    FSOUND_STREAM *stream = FSOUND_Stream_Open(fixture(name).c_str(), mode, 0, 0);
    EXPECT_NE(stream, nullptr) << name << ": error " << FSOUND_GetError();
    return stream;
  }
};

}  // namespace tracksound_test
