// SPDX-License-Identifier: MIT
// Files made by others, from Debian's game-data and sound-theme packages (see
// scripts/setup.sh): what the library reports must match what openmpt123 and
// soxi say. A test whose file or tool is missing skips.
#include "test_support.h"

#include <unistd.h>

#include <cstdio>
#include <memory>
#include <regex>
#include <string>

namespace tracksound_test {
namespace {

// A file that is there but cannot be read counts as missing too, so its test skips.
bool exists(const std::string &path) { return access(path.c_str(), R_OK) == 0; }

// The first line of a command's output matching `pattern`'s group 1, or "".
std::string toolSays(const std::string &command, const std::string &pattern) {
  // The shell runs the command, which is why callers quote their paths. Its error output is
  // dropped, so a tool that is not installed yields no lines and the result is "". The pointer
  // calls pclose on every way out, and not at all if popen gave null.
  std::unique_ptr<FILE, int (*)(FILE *)> pipe(popen((command + " 2>/dev/null").c_str(), "r"), pclose);
  if (!pipe) {
    return "";
  }
  const std::regex re(pattern);
  char line[1024];
  while (std::fgets(line, sizeof line, pipe.get())) {
    std::smatch m;
    // The match keeps iterators into this string, so it needs a name and must live until the group
    // has been copied out.
    const std::string text(line);
    if (std::regex_search(text, m, re)) {
      return m[1];
    }
  }
  return "";
}

class RealModule : public SilentLibrary, public ::testing::WithParamInterface<std::string> {};

TEST_P(RealModule, OrdersMatchOpenmpt123AndItPlays) {
  const std::string &path = GetParam();
  if (!exists(path)) {
    GTEST_SKIP() << path << " is not installed";
  }
  // The dots between the label and the colon are matched as padding, so "Orders.....: 37" gives
  // "37". Only digits can be captured, which is what std::stoi needs below.
  const std::string orders = toolSays("openmpt123 --info '" + path + "'", R"(Orders\.*:\s*(\d+))");
  if (orders.empty()) {
    GTEST_SKIP() << "openmpt123 is not installed";
  }
  FMUSIC_MODULE *mod = FMUSIC_LoadSong(path.c_str());
  ASSERT_NE(mod, nullptr) << FSOUND_GetError();
  EXPECT_EQ(FMUSIC_GetNumOrders(mod), std::stoi(orders));
  ASSERT_TRUE(FSOUND_DSP_SetActive(FSOUND_DSP_GetFFTUnit(), 1));
  ASSERT_TRUE(FMUSIC_SetOrder(mod, 1));
  ASSERT_TRUE(FMUSIC_PlaySong(mod));
  // Playing starts a song from its beginning, whatever order was set before, so the jump has to be
  // made again once it plays.
  ASSERT_TRUE(FMUSIC_SetOrder(mod, 1));
  EXPECT_TRUE(waitFor([&] { return FMUSIC_GetRow(mod) >= 4; }, 5.0)) << "rows advance";
  const float *bins = FSOUND_DSP_GetSpectrum();
  ASSERT_NE(bins, nullptr);
  // One bin above zero is enough to lift the sum, so this asks only that the output is not silent,
  // not how it sounds.
  float sum = 0;
  for (int k = 0; k < FSOUND_SPECTRUM_BINS; ++k) {
    sum += bins[k];
  }
  EXPECT_GT(sum, 0.0f) << "and something is heard";
}

INSTANTIATE_TEST_SUITE_P(Debian, RealModule,
                         ::testing::Values("/usr/share/games/criticalmass/lg-criti.xm",
                                           "/usr/share/games/tecnoballz/musics/area1-game.mod",
                                           "/usr/share/games/tecnoballz/musics/tecnoballz.mod"),
                         [](const auto &info) {
                           // Test names may hold only letters, digits and underscores, so the
                           // directory goes and the rest is replaced: area1-game.mod becomes
                           // area1_game_mod.
                           std::string name = info.param.substr(info.param.rfind('/') + 1);
                           for (char &c : name) {
                             // The cast matters because std::isalnum is undefined for a negative
                             // char.
                             if (!std::isalnum(static_cast<unsigned char>(c))) c = '_';
                           }
                           return name;
                         });

class RealStream : public SilentLibrary, public ::testing::WithParamInterface<std::string> {};

TEST_P(RealStream, LengthMatchesSoxiToTheMillisecond) {
  const std::string path = "/usr/share/sounds/freedesktop/stereo/" + GetParam();
  if (!exists(path)) {
    GTEST_SKIP() << path << " is not installed";
  }
  // The first run of digits in the output is taken as the number. An empty answer to either
  // question skips the test before std::stol could throw on it.
  const std::string frames = toolSays("soxi -s '" + path + "'", R"((\d+))");
  const std::string rate = toolSays("soxi -r '" + path + "'", R"((\d+))");
  if (frames.empty() || rate.empty()) {
    GTEST_SKIP() << "soxi is not installed";
  }
  FSOUND_STREAM *stream = FSOUND_Stream_Open(path.c_str(), FSOUND_NORMAL | FSOUND_ACCURATETIME, 0, 0);
  ASSERT_NE(stream, nullptr) << FSOUND_GetError();
  const int length = FSOUND_Stream_GetLengthMs(stream);
  // Multiplying before dividing keeps the milliseconds, and the rest is cut off, not rounded:
  // 10000 frames at 44100 Hz are 226.76 ms and must be reported as 226.
  EXPECT_EQ(length, std::stol(frames) * 1000 / std::stol(rate));
  ASSERT_GE(FSOUND_Stream_Play(-1, stream), 0);
  // The time must reach the reported length exactly, not just come near it. The wait grows with
  // the file: a sound of 1500 ms gets 4.5 s.
  EXPECT_TRUE(waitFor([&] { return FSOUND_Stream_GetTime(stream) == length; }, length / 1000.0 + 3.0))
      << "plays to its end: " << FSOUND_Stream_GetTime(stream) << " of " << length << " ms";
}

INSTANTIATE_TEST_SUITE_P(Debian, RealStream,
                         ::testing::Values("bell.oga", "complete.oga", "dialog-information.oga",
                                           "audio-channel-front-left.oga"),
                         [](const auto &info) {
                           // The name ends at the first dot, so dialog-information.oga becomes
                           // dialog_information. Names must stay unique within the suite, so files
                           // differing only in extension would clash.
                           std::string name = info.param.substr(0, info.param.find('.'));
                           for (char &c : name) {
                             if (!std::isalnum(static_cast<unsigned char>(c))) c = '_';
                           }
                           return name;
                         });

}  // namespace
}  // namespace tracksound_test
