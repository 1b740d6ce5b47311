// SPDX-License-Identifier: MIT
// Shut-down and fork while the library mixes, each in a child process with a
// deadline: a deadlock shows as a child that never ends.
#include "child_process.h"

#include <atomic>
#include <cstdio>
#include <cstdlib>
#include <vector>

namespace tracksound_test {
namespace {

constexpr double kDeadline = 30.0;

// A check inside a child: says what failed, and the child's exit status tells the parent.
bool check(bool ok, const char *what) {
  if (!ok) {
    std::fprintf(stderr, "failed: %s (error %d)\n", what, FSOUND_GetError());
  }
  return ok;
}

// A callback that, the first time, holds the mixing thread until the main thread
// is closing the library, then calls FSOUND_Init and FSOUND_SetOutput from there.
struct CallingIn {
  static std::atomic<int> stage;  // 0 waiting, 1 in the callback, 2 close begun, 3 called in
  static std::atomic<int> initResult, setOutputResult, setOutputError;
  static std::atomic<bool> checkOnReturn;  // when no one else is left to

  static void callback(FMUSIC_MODULE *, unsigned char) {
    int expected = 0;
    if (!stage.compare_exchange_strong(expected, 1)) {
      return;
    }
    waitFor([] { return stage == 2; }, kDeadline);
    sleepSeconds(0.2);  // the close is now waiting for this thread
    initResult = FSOUND_Init(kRate, 32, 0);
    setOutputResult = FSOUND_SetOutput(FSOUND_OUTPUT_NOSOUND);
    setOutputError = FSOUND_GetError();
    stage = 3;
    if (checkOnReturn && !calledInWithoutWaiting()) {
      _exit(2);
    }
  }

  // Starts a song whose callback calls in, and waits until it is inside the callback.
  static bool start() {
    if (!FSOUND_SetOutput(FSOUND_OUTPUT_NOSOUND) || !FSOUND_Init(kRate, 32, 0)) {
      return false;
    }
    FMUSIC_MODULE *mod = FMUSIC_LoadSong(fixture("callbacks.xm").c_str());
    if (mod == nullptr || !FMUSIC_SetInstCallback(mod, &callback, 0) || !FMUSIC_PlaySong(mod)) {
      return false;
    }
    if (!waitFor([] { return stage == 1; }, kDeadline)) {
      return false;
    }
    stage = 2;
    return true;
  }

  // From a callback during a close, Init succeeds and changes nothing (the library
  // was still open) and SetOutput is refused as after Init; neither waits.
  static bool calledInWithoutWaiting() {
    return check(stage == 3, "the callback finished") && check(initResult == 1, "FSOUND_Init from the callback") &&
           check(setOutputResult == 0 && setOutputError == FSOUND_ERR_BUSY, "FSOUND_SetOutput from the callback");
  }
};
std::atomic<int> CallingIn::stage{0};
std::atomic<int> CallingIn::initResult{-1};
std::atomic<int> CallingIn::setOutputResult{-1};
std::atomic<int> CallingIn::setOutputError{-1};
std::atomic<bool> CallingIn::checkOnReturn{false};

TEST(Shutdown, CloseWaitsForACallbackThatCallsIn) {
  EXPECT_EQ(runInChild(
                [] {
                  if (!check(CallingIn::start(), "start")) return 1;
                  FSOUND_Close();
                  if (!CallingIn::calledInWithoutWaiting()) return 2;
                  if (!check(FSOUND_GetVersion() > 0 && FMUSIC_GetOrder(nullptr) == -1 &&
                                 FSOUND_GetError() == FSOUND_ERR_UNINITIALIZED,
                             "closed afterwards"))
                    return 3;
                  if (!check(FSOUND_Init(kRate, 32, 0), "init again")) return 4;
                  FSOUND_Close();
                  return 0;
                },
                kDeadline),
            "");
}

TEST(Shutdown, ExitWaitsForACallbackThatCallsIn) {
  EXPECT_EQ(runInChild(
                [] {
                  if (!check(CallingIn::start(), "start")) return 1;
                  CallingIn::checkOnReturn = true;
                  std::exit(0);  // the library's end at exit waits for the callback
                },
                kDeadline),
            "");
}

// exit() from a callback runs the library's end at exit on the mixing thread itself,
// which must not wait for that very thread.
void exitFromCallback(FMUSIC_MODULE *, unsigned char) { std::exit(0); }

TEST(Shutdown, ExitFromACallbackEndsTheProcessCleanly) {
  for (const int output : {FSOUND_OUTPUT_NOSOUND, TRACKSOUND_OUTPUT_MANUAL}) {
    EXPECT_EQ(
        runInChild(
            [output] {
              if (!check(FSOUND_SetOutput(output) && FSOUND_Init(kRate, 32, 0), "init")) return 1;
              FMUSIC_MODULE *mod = FMUSIC_LoadSong(fixture("callbacks.xm").c_str());
              if (!check(mod != nullptr && FMUSIC_SetInstCallback(mod, &exitFromCallback, 0) && FMUSIC_PlaySong(mod),
                         "play"))
                return 2;
              std::vector<short> block(2 * 4096);
              for (int i = 0; i < 100; ++i) {
                if (output == TRACKSOUND_OUTPUT_MANUAL) TRACKSOUND_Render(block.data(), 4096);
                sleepSeconds(0.05);
              }
              return 3;  // the callback never came
            },
            kDeadline),
        "")
        << "output " << output;
  }
}

// What a child of fork must be able to do: find the parent's handles stale and the
// library closed, start it afresh, play in real time, close it and exit.
int useLibraryInChild(FMUSIC_MODULE *parentSong, FSOUND_STREAM *parentStream) {
  if (!check(FMUSIC_GetOrder(parentSong) == -1 && FSOUND_GetError() == FSOUND_ERR_UNINITIALIZED,
             "closed in the child")) {
    return 10;
  }
  if (!check(FSOUND_Stream_GetTime(parentStream) == -1, "parent's stream closed")) {
    return 11;
  }
  if (!check(FSOUND_SetOutput(FSOUND_OUTPUT_NOSOUND) && FSOUND_Init(kRate, 32, 0), "init in the child")) {
    return 12;
  }
  if (!check(FMUSIC_GetOrder(parentSong) == -1 && FSOUND_GetError() == FSOUND_ERR_INVALID_PARAM,
             "parent's song stale")) {
    return 13;
  }
  FMUSIC_MODULE *song = FMUSIC_LoadSong(fixture("tempo.xm").c_str());
  FSOUND_STREAM *stream = FSOUND_Stream_Open(fixture("tone.ogg").c_str(), FSOUND_NORMAL, 0, 0);
  if (!check(song != nullptr && stream != nullptr, "load in the child")) {
    return 14;
  }
  if (!check(FMUSIC_PlaySong(song) && FSOUND_Stream_Play(-1, stream) >= 0, "play in the child")) {
    return 15;
  }
  if (!waitFor([&] { return FMUSIC_GetRow(song) >= 2 && FSOUND_Stream_GetTime(stream) >= 100; }, 10.0)) {
    std::fprintf(stderr, "failed: song and stream move on in the child: row %d, %d ms\n", FMUSIC_GetRow(song),
                 FSOUND_Stream_GetTime(stream));
    return 16;
  }
  FSOUND_Close();
  std::exit(0);  // with the library's own end at exit
}

TEST(Fork, ChildStartsClosedAndCanUseTheLibrary) {
  EXPECT_EQ(runInChild(
                [] {
                  if (!check(FSOUND_SetOutput(FSOUND_OUTPUT_NOSOUND) && FSOUND_Init(kRate, 32, 0), "init")) return 1;
                  FMUSIC_MODULE *song = FMUSIC_LoadSong(fixture("callbacks.xm").c_str());
                  FSOUND_STREAM *stream = FSOUND_Stream_Open(fixture("tone.flac").c_str(), FSOUND_NORMAL, 0, 0);
                  if (!check(song != nullptr && stream != nullptr, "load")) return 2;
                  FMUSIC_SetLooping(song, 1);
                  static std::atomic<int> notes{0};
                  FMUSIC_SetInstCallback(
                      song, [](FMUSIC_MODULE *, unsigned char) { ++notes; }, 0);
                  FMUSIC_PlaySong(song);
                  FSOUND_Stream_Play(-1, stream);
                  // Forks at moments spread over the mixing, the decoding and the callbacks, once
                  // every thread has started: under AddressSanitizer, a child forked while a thread
                  // was still starting could not start threads of its own.
                  for (int i = 0; i < 12; ++i) {
                    sleepSeconds(0.05 + 0.003 * i);
                    const std::string failure =
                        runInChild([&] { return useLibraryInChild(song, stream); }, kDeadline / 2);
                    if (!check(failure.empty(), ("child " + std::to_string(i) + ": " + failure).c_str())) return 3;
                  }
                  if (!check(notes > 0 && FMUSIC_GetOrder(song) >= 0, "the parent plays on")) return 4;
                  FSOUND_Close();
                  return 0;
                },
                4 * kDeadline),
            "");
}

}  // namespace
}  // namespace tracksound_test
