// SPDX-License-Identifier: MIT
// Start-up, shut-down, and every failure the calls report, with its code.
#include "test_support.h"

#include <unistd.h>

#include <cstdio>
#include <fstream>
#include <iterator>
#include <set>
#include <vector>

namespace tracksound_test {
namespace {

// 3.75 has an exact float form, so the plain comparison is reliable. It adds to EXPECT_FLOAT_EQ,
// which tolerates a few units in the last place: a value a hair below 3.75 would pass that check
// but fail a caller's "at least 3.75" test.
TEST(Version, Is375) {
  EXPECT_FLOAT_EQ(FSOUND_GetVersion(), 3.75f);
  EXPECT_FALSE(FSOUND_GetVersion() < 3.75f);
}

// FMUSIC_GetOrder(nullptr) must report the missing init here, while the same null handle on a
// running library gives FSOUND_ERR_INVALID_PARAM (see Handles). The state of the library is
// therefore judged before the handle is.
TEST(Lifecycle, CallsBeforeInitFailWithNotInitialised) {
  EXPECT_EQ(FMUSIC_LoadSong(fixture("tempo.xm").c_str()), nullptr);
  EXPECT_EQ(FSOUND_GetError(), FSOUND_ERR_UNINITIALIZED);
  EXPECT_EQ(FSOUND_Stream_Open(fixture("tone.wav").c_str(), FSOUND_NORMAL, 0, 0), nullptr);
  EXPECT_EQ(FSOUND_GetError(), FSOUND_ERR_UNINITIALIZED);
  EXPECT_EQ(FSOUND_DSP_GetFFTUnit(), nullptr);
  EXPECT_EQ(FSOUND_GetError(), FSOUND_ERR_UNINITIALIZED);
  EXPECT_EQ(FSOUND_DSP_GetSpectrum(), nullptr);
  EXPECT_EQ(FSOUND_GetError(), FSOUND_ERR_UNINITIALIZED);
  EXPECT_EQ(FMUSIC_GetOrder(nullptr), -1);
  EXPECT_EQ(FSOUND_GetError(), FSOUND_ERR_UNINITIALIZED);
  FSOUND_Update();  // harmless
  FSOUND_Close();   // harmless
}

// While the library runs, even choosing the output already in use is refused as busy. The last
// call shows that FSOUND_Close lifts the refusal.
TEST(Lifecycle, OutputIsChosenBeforeInitOnly) {
  EXPECT_FALSE(FSOUND_SetOutput(42));
  EXPECT_EQ(FSOUND_GetError(), FSOUND_ERR_INVALID_PARAM);
  ASSERT_TRUE(FSOUND_SetOutput(FSOUND_OUTPUT_NOSOUND));
  ASSERT_TRUE(FSOUND_Init(kRate, 32, 0));
  EXPECT_FALSE(FSOUND_SetOutput(FSOUND_OUTPUT_SDL));
  EXPECT_EQ(FSOUND_GetError(), FSOUND_ERR_BUSY);
  EXPECT_FALSE(FSOUND_SetOutput(FSOUND_OUTPUT_NOSOUND));
  EXPECT_EQ(FSOUND_GetError(), FSOUND_ERR_BUSY);
  FSOUND_Close();
  EXPECT_TRUE(FSOUND_SetOutput(FSOUND_OUTPUT_NOSOUND));
}

// The second init asks for another rate, channel count and flag, and still returns success.
TEST(Lifecycle, SecondInitSucceedsAndKeepsWhatIsLoaded) {
  ASSERT_TRUE(FSOUND_SetOutput(FSOUND_OUTPUT_NOSOUND));
  ASSERT_TRUE(FSOUND_Init(kRate, 32, 0));
  FMUSIC_MODULE *mod = FMUSIC_LoadSong(fixture("tempo.xm").c_str());
  ASSERT_NE(mod, nullptr);
  ASSERT_TRUE(FMUSIC_PlaySong(mod));
  // The song must have left row 0 before the second init, or a restart would look the same as no
  // restart.
  ASSERT_TRUE(waitFor([&] { return FMUSIC_GetRow(mod) >= 2; }, 5.0));
  EXPECT_TRUE(FSOUND_Init(22050, 64, 1));
  const int row = FMUSIC_GetRow(mod);
  EXPECT_GE(row, 2) << "a second init must not restart anything";
  EXPECT_EQ(FMUSIC_GetNumOrders(mod), 4);
  FSOUND_Close();
}

// The song and stream are left playing and unfreed, so the close itself has to deal with them. An
// old handle then fails in two ways: as uninitialised while the library is closed, and as a bad
// argument once it runs again.
TEST(Lifecycle, CloseFreesEverythingAndInitWorksAgain) {
  ASSERT_TRUE(FSOUND_SetOutput(FSOUND_OUTPUT_NOSOUND));
  ASSERT_TRUE(FSOUND_Init(kRate, 32, 0));
  FMUSIC_MODULE *mod = FMUSIC_LoadSong(fixture("tempo.xm").c_str());
  FSOUND_STREAM *stream = FSOUND_Stream_Open(fixture("tone.ogg").c_str(), FSOUND_NORMAL, 0, 0);
  ASSERT_NE(mod, nullptr);
  ASSERT_NE(stream, nullptr);
  ASSERT_TRUE(FMUSIC_PlaySong(mod));
  ASSERT_GE(FSOUND_Stream_Play(-1, stream), 0);
  sleepSeconds(0.1);
  FSOUND_Close();
  EXPECT_EQ(FMUSIC_GetOrder(mod), -1);
  EXPECT_EQ(FSOUND_GetError(), FSOUND_ERR_UNINITIALIZED);

  ASSERT_TRUE(FSOUND_Init(kRate, 32, 0));
  EXPECT_EQ(FMUSIC_GetOrder(mod), -1) << "handles from before the close are gone";
  EXPECT_EQ(FSOUND_GetError(), FSOUND_ERR_INVALID_PARAM);
  EXPECT_EQ(FSOUND_Stream_GetTime(stream), -1);
  EXPECT_EQ(FSOUND_GetError(), FSOUND_ERR_INVALID_PARAM);
  FMUSIC_MODULE *again = FMUSIC_LoadSong(fixture("tempo.xm").c_str());
  ASSERT_NE(again, nullptr);
  EXPECT_TRUE(FMUSIC_PlaySong(again));
  EXPECT_TRUE(FMUSIC_FreeSong(again));
  FSOUND_Close();
}

struct BadInit {
  int rate;
  int channels;
};

// Not built on SilentLibrary, because the init under test has to be the first one: on a running
// library FSOUND_Init also returns success, as the second-init test shows.
class InitArguments : public ::testing::TestWithParam<BadInit> {};

TEST_P(InitArguments, AreRejected) {
  ASSERT_TRUE(FSOUND_SetOutput(FSOUND_OUTPUT_NOSOUND));
  EXPECT_FALSE(FSOUND_Init(GetParam().rate, GetParam().channels, 0));
  EXPECT_EQ(FSOUND_GetError(), FSOUND_ERR_INVALID_PARAM);
  EXPECT_TRUE(FSOUND_Init(kRate, 32, 0)) << "a refused init leaves the library usable";
  FSOUND_Close();
}

// Each pair has a single bad value beside a good one, so a failing case points at the argument
// that was wrongly accepted.
INSTANTIATE_TEST_SUITE_P(Tracksound, InitArguments,
                         ::testing::Values(BadInit{0, 32}, BadInit{-44100, 32}, BadInit{1000000, 32}, BadInit{kRate, 0},
                                           BadInit{kRate, -1}));

// Files that are missing, empty, foreign, cut off or random.
struct BadFile {
  const char *name;  // in the fixture folder
  // Any one of these codes passes; a set is needed because a cut file may be either unrecognised
  // or recognised as damaged.
  std::set<int> codes;
};

// GoogleTest finds this by argument lookup and prints the file name for a failing parameter
// instead of the raw bytes of the struct.
void PrintTo(const BadFile &f, std::ostream *os) { *os << f.name; }

const std::set<int> kNotFound{FSOUND_ERR_FILE_NOTFOUND};
const std::set<int> kUnknown{FSOUND_ERR_FILE_FORMAT};
const std::set<int> kDamaged{FSOUND_ERR_FILE_BAD};
const std::set<int> kUnknownOrDamaged{FSOUND_ERR_FILE_FORMAT, FSOUND_ERR_FILE_BAD};

class BadModule : public SilentLibrary, public ::testing::WithParamInterface<BadFile> {};

TEST_P(BadModule, GivesNullAndItsCode) {
  EXPECT_EQ(FMUSIC_LoadSong(fixture(GetParam().name).c_str()), nullptr);
  EXPECT_TRUE(GetParam().codes.count(FSOUND_GetError())) << "error " << FSOUND_GetError();
}

// tone.wav is sound audio but no song, so it counts as an unknown format, not a damaged one. The
// folder exists, so opening it must not read as "not found". Half of tempo.xm must be reported as
// damaged, while for the shorter head either code will do.
INSTANTIATE_TEST_SUITE_P(Tracksound, BadModule,
                         ::testing::Values(BadFile{"missing.xm", kNotFound}, BadFile{"no/such/dir/x.xm", kNotFound},
                                           BadFile{"", kDamaged},  // the fixture folder itself
                                           BadFile{"empty.bin", kUnknown}, BadFile{"random.bin", kUnknown},
                                           BadFile{"text.txt", kUnknown}, BadFile{"tone.wav", kUnknown},
                                           BadFile{"tempo_head.xm", kUnknownOrDamaged},
                                           BadFile{"tempo_half.xm", kDamaged}));

class BadStream : public SilentLibrary, public ::testing::WithParamInterface<BadFile> {};

TEST_P(BadStream, GivesNullAndItsCode) {
  EXPECT_EQ(FSOUND_Stream_Open(fixture(GetParam().name).c_str(), FSOUND_NORMAL | FSOUND_ACCURATETIME, 0, 0), nullptr);
  EXPECT_TRUE(GetParam().codes.count(FSOUND_GetError())) << "error " << FSOUND_GetError();
}

// The mirror of the module list: here tempo.xm is the foreign file. The half-length WAV, FLAC and
// MP3 must be recognised and called damaged, whereas the half-length Ogg may also go unrecognised.
INSTANTIATE_TEST_SUITE_P(
    Tracksound, BadStream,
    ::testing::Values(BadFile{"missing.ogg", kNotFound}, BadFile{"", kDamaged}, BadFile{"empty.bin", kUnknown},
                      BadFile{"random.bin", kUnknown}, BadFile{"text.txt", kUnknown}, BadFile{"tempo.xm", kUnknown},
                      BadFile{"tone_head.wav", kUnknownOrDamaged}, BadFile{"tone_head.flac", kUnknownOrDamaged},
                      BadFile{"tone_half.wav", kDamaged}, BadFile{"tone_half.flac", kDamaged},
                      BadFile{"tone_head.mp3", kUnknownOrDamaged}, BadFile{"tone_half.mp3", kDamaged},
                      BadFile{"tone_head.ogg", kUnknownOrDamaged}, BadFile{"tone_half.ogg", kUnknownOrDamaged}));

TEST_F(SilentLibrary, NullPathsAreBadArguments) {
  EXPECT_EQ(FMUSIC_LoadSong(nullptr), nullptr);
  EXPECT_EQ(FSOUND_GetError(), FSOUND_ERR_INVALID_PARAM);
  EXPECT_EQ(FSOUND_Stream_Open(nullptr, FSOUND_NORMAL, 0, 0), nullptr);
  EXPECT_EQ(FSOUND_GetError(), FSOUND_ERR_INVALID_PARAM);
  // This file opens with a third argument of 0, so the 100 alone causes the refusal.
  EXPECT_EQ(FSOUND_Stream_Open(fixture("tone.wav").c_str(), FSOUND_NORMAL, 100, 0), nullptr);
  EXPECT_EQ(FSOUND_GetError(), FSOUND_ERR_INVALID_PARAM);
}

// Every handle call, given null, a pointer the library never made, and a freed handle.
class Handles : public SilentLibrary {
 protected:
  // The library call sits in the argument for refused, so it has finished before this body runs
  // and FSOUND_GetError reads the code that call left.
  static void expectRefused(bool refused, const char *what) {
    EXPECT_TRUE(refused) << what;
    EXPECT_EQ(FSOUND_GetError(), FSOUND_ERR_INVALID_PARAM) << what;
  }
  // Calls that return a flag must give false and calls that return a number must give -1. Add new
  // module calls here, and the null, foreign, freed and reused handle tests all cover them.
  static void expectModuleCallsRefused(FMUSIC_MODULE *m) {
    expectRefused(!FMUSIC_FreeSong(m), "FreeSong");
    expectRefused(!FMUSIC_PlaySong(m), "PlaySong");
    expectRefused(!FMUSIC_StopSong(m), "StopSong");
    expectRefused(!FMUSIC_SetLooping(m, 1), "SetLooping");
    expectRefused(FMUSIC_GetOrder(m) == -1, "GetOrder");
    expectRefused(FMUSIC_GetRow(m) == -1, "GetRow");
    expectRefused(FMUSIC_GetNumOrders(m) == -1, "GetNumOrders");
    expectRefused(!FMUSIC_SetOrder(m, 0), "SetOrder");
    expectRefused(!FMUSIC_SetMasterVolume(m, 128), "SetMasterVolume");
    expectRefused(!FMUSIC_SetInstCallback(m, nullptr, 0), "SetInstCallback");
  }
  static void expectStreamCallsRefused(FSOUND_STREAM *s) {
    expectRefused(FSOUND_Stream_Play(-1, s) == -1, "Stream_Play");
    expectRefused(!FSOUND_Stream_Stop(s), "Stream_Stop");
    expectRefused(FSOUND_Stream_GetTime(s) == -1, "Stream_GetTime");
    expectRefused(FSOUND_Stream_GetLengthMs(s) == -1, "Stream_GetLengthMs");
    expectRefused(!FSOUND_Stream_SetTime(s, 0), "Stream_SetTime");
    expectRefused(!FSOUND_Stream_Close(s), "Stream_Close");
  }
};

// The address of a live local int is neither null nor dangling, yet the library never handed it
// out, so a check for null alone would not pass this test.
TEST_F(Handles, NullAndForeignAreRefused) {
  int foreign = 0;
  expectModuleCallsRefused(nullptr);
  expectModuleCallsRefused(reinterpret_cast<FMUSIC_MODULE *>(&foreign));
  expectStreamCallsRefused(nullptr);
  expectStreamCallsRefused(reinterpret_cast<FSOUND_STREAM *>(&foreign));
  EXPECT_FALSE(FSOUND_DSP_SetActive(reinterpret_cast<FSOUND_DSPUNIT *>(&foreign), 1));
  EXPECT_EQ(FSOUND_GetError(), FSOUND_ERR_INVALID_PARAM);
}

// Both handles are started and given 50 ms, so they are freed while playing rather than idle.
TEST_F(Handles, FreedAreRefused) {
  FMUSIC_MODULE *mod = loadSong("tempo.xm");
  FSOUND_STREAM *stream = openStream("tone.flac");
  ASSERT_TRUE(FMUSIC_PlaySong(mod));
  ASSERT_GE(FSOUND_Stream_Play(-1, stream), 0);
  sleepSeconds(0.05);
  ASSERT_TRUE(FMUSIC_FreeSong(mod));
  ASSERT_TRUE(FSOUND_Stream_Close(stream));
  expectModuleCallsRefused(mod);
  expectStreamCallsRefused(stream);
}

// A new song or stream often lands where a freed one was: the freed handle stays stale.
TEST_F(Handles, FreedStayRefusedWhenTheirMemoryIsReused) {
  // One round may not get the freed memory back from the allocator; twenty make reuse likely.
  for (int i = 0; i < 20; ++i) {
    FMUSIC_MODULE *freedMod = loadSong("tempo.xm");
    FSOUND_STREAM *freedStream = openStream("tone.wav");
    ASSERT_TRUE(FMUSIC_FreeSong(freedMod));
    ASSERT_TRUE(FSOUND_Stream_Close(freedStream));
    FMUSIC_MODULE *mod = loadSong("tempo.xm");
    FSOUND_STREAM *stream = openStream("tone.wav");
    // Handle values must differ even where memory is reused. If a new song got the old value, the
    // stale handle would quietly act on it and the refusals below would fail.
    EXPECT_NE(mod, freedMod);
    EXPECT_NE(stream, freedStream);
    expectModuleCallsRefused(freedMod);
    expectStreamCallsRefused(freedStream);
    EXPECT_EQ(FMUSIC_GetNumOrders(mod), 4) << "the new song is untouched";
    // The stream has not been played, so it stands at 0; a play or seek on the stale handle must
    // not have moved it.
    EXPECT_EQ(FSOUND_Stream_GetTime(stream), 0);
    FMUSIC_FreeSong(mod);
    FSOUND_Stream_Close(stream);
  }
}

// Pins both edges of each range: volumes 0 to 256 inclusive, with 257 the first refused, and
// instruments up to 255, with 256 refused. The last call also shows that a null callback is
// accepted for a valid instrument, so the refusals above come from the number.
TEST_F(SilentLibrary, ModuleArgumentsOutOfRangeAreRefused) {
  FMUSIC_MODULE *mod = loadSong("tempo.xm");
  for (int volume : {-1, 257, 1000}) {
    EXPECT_FALSE(FMUSIC_SetMasterVolume(mod, volume)) << volume;
    EXPECT_EQ(FSOUND_GetError(), FSOUND_ERR_INVALID_PARAM);
  }
  for (int volume : {0, 255, 256}) {
    EXPECT_TRUE(FMUSIC_SetMasterVolume(mod, volume)) << volume;
  }
  for (int instrument : {-1, 256}) {
    EXPECT_FALSE(FMUSIC_SetInstCallback(mod, nullptr, instrument)) << instrument;
    EXPECT_EQ(FSOUND_GetError(), FSOUND_ERR_INVALID_PARAM);
  }
  EXPECT_TRUE(FMUSIC_SetInstCallback(mod, nullptr, 255));
}

// The seek limit follows the stream's own length: one millisecond past the end is already refused.
// For channels, -1 is a valid request elsewhere in these tests, which makes -2 the nearest bad
// value below it.
TEST_F(SilentLibrary, StreamArgumentsOutOfRangeAreRefused) {
  FSOUND_STREAM *stream = openStream("tone.wav");
  const int length = FSOUND_Stream_GetLengthMs(stream);
  for (int ms : {-1, -500, length + 1}) {
    EXPECT_FALSE(FSOUND_Stream_SetTime(stream, ms)) << ms;
    EXPECT_EQ(FSOUND_GetError(), FSOUND_ERR_INVALID_PARAM);
    EXPECT_EQ(FSOUND_Stream_GetTime(stream), 0) << "a refused seek moves nothing";
  }
  for (int channel : {-2, 32, 1000}) {
    EXPECT_EQ(FSOUND_Stream_Play(channel, stream), -1) << channel;
    EXPECT_EQ(FSOUND_GetError(), FSOUND_ERR_INVALID_PARAM);
  }
}

}  // namespace
}  // namespace tracksound_test

namespace tracksound_test {
namespace {

// Every file cut at several points along its length: never a handle, never a crash.
class CutFiles : public SilentLibrary, public ::testing::WithParamInterface<std::string> {};

TEST_P(CutFiles, AreRefusedWherever) {
  std::ifstream in(fixture(GetParam()), std::ios::binary);
  // The empty braces become a default iterator, which marks the end of the stream, so the whole
  // file is read.
  const std::vector<char> whole((std::istreambuf_iterator<char>(in)), {});
  // A fixture that cannot be opened reads as empty and stops here, instead of passing because
  // empty files are refused too.
  ASSERT_GT(whole.size(), 1000u);
  // The process id keeps test processes running side by side from overwriting each other's cut
  // file.
  const std::string cutPath = ::testing::TempDir() + "tracksound_cut_" + std::to_string(getpid()) + "_" + GetParam();
  const bool module = GetParam().find(".xm") != std::string::npos;
  // Stops at 7, since eight eighths would be the whole file, which loads.
  for (int eighth = 1; eighth < 8; ++eighth) {
    // Multiplying before dividing keeps the cuts even: 8004 bytes give 1000 for the first cut and
    // 7003 for the last.
    const std::size_t length = whole.size() * static_cast<std::size_t>(eighth) / 8;
    // The unnamed stream is destroyed at the end of this statement, which flushes and closes the
    // file before the library opens it. Opening it also truncates, so each cut replaces the one
    // before.
    std::ofstream(cutPath, std::ios::binary).write(whole.data(), static_cast<std::streamsize>(length));
    if (module) {
      EXPECT_EQ(FMUSIC_LoadSong(cutPath.c_str()), nullptr) << eighth << "/8";
    } else {
      EXPECT_EQ(FSOUND_Stream_Open(cutPath.c_str(), FSOUND_NORMAL | FSOUND_ACCURATETIME, 0, 0), nullptr)
          << eighth << "/8";
    }
    // Where the cut falls decides whether enough is left to recognise the format, so both codes
    // are accepted, but no others.
    EXPECT_TRUE(kUnknownOrDamaged.count(FSOUND_GetError())) << eighth << "/8: error " << FSOUND_GetError();
  }
  std::remove(cutPath.c_str());
}

INSTANTIATE_TEST_SUITE_P(Tracksound, CutFiles,
                         ::testing::Values("tempo.xm", "callbacks.xm", "tone.wav", "tone.aiff", "tone.flac", "tone.ogg",
                                           "tone.mp3"),
                         [](const auto &info) {
                           // GoogleTest allows only letters, digits and underscores in these
                           // names, so "tone.wav" becomes "tone_wav". The extension stays in
                           // because names must be unique, and five of the files share the stem
                           // "tone".
                           std::string name = info.param;
                           for (char &c : name) {
                             if (c == '.') c = '_';
                           }
                           return name;
                         });

}  // namespace
}  // namespace tracksound_test
