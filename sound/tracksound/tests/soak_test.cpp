// SPDX-License-Identifier: MIT
// Long run on the silent output: two songs and two streams play while other
// threads call every operation at random, free and reload them, set and remove
// callbacks that call back in, and now and then close and restart the library
// under them. Nothing may crash or deadlock, every position read must be valid
// and memory, threads and files must stay flat.
//   TRACKSOUND_SOAK_SECONDS  length of the random calls (default 20)
#include "test_support.h"

#include <dirent.h>
#include <unistd.h>

#include <array>
#include <atomic>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <random>
#include <string>
#include <thread>
#include <vector>

namespace tracksound_test {
namespace {

// Fixtures whose shapes bound every position: tempo.xm has 4 orders of 16 rows,
// callbacks.xm 1 order of 32 rows; both streams are the 2501 ms tone.
const std::array<const char *, 2> kSongs{"tempo.xm", "callbacks.xm"};
const std::array<const char *, 2> kStreams{"tone.ogg", "tone.mp3"};
constexpr int kMaxOrders = 4;
constexpr int kMaxRows = 32;
constexpr int kStreamMs = 2501;
constexpr int kChannels = 32;
constexpr int kChaosThreads = 2;
constexpr double kStallSeconds = 30.0;  // no call returning for this long is a deadlock
// Allowed growth of resident memory after warm-up: allocator slack, not a leak per reload.
constexpr long kMaxGrowthBytes = 16L << 20;
#if defined(__SANITIZE_ADDRESS__)
// AddressSanitizer keeps freed blocks in quarantine (up to 256 MiB), so resident memory says
// nothing about leaks there; LeakSanitizer checks them at exit instead.
constexpr bool kResidentMemoryTellsLeaks = false;
#else
constexpr bool kResidentMemoryTellsLeaks = true;
#endif

double soakSeconds() {
  const char *text = std::getenv("TRACKSOUND_SOAK_SECONDS");
  return text != nullptr ? std::atof(text) : 20.0;
}

long residentBytes() {
  std::ifstream statm("/proc/self/statm");
  long pages = 0, resident = 0;
  statm >> pages >> resident;
  return resident * sysconf(_SC_PAGESIZE);
}

int entriesIn(const char *dir) {
  int n = 0;
  if (DIR *d = opendir(dir)) {
    while (readdir(d) != nullptr) {
      ++n;
    }
    closedir(d);
  }
  return n;
}

// Failures seen by any thread; gtest's assertions are not for threads it did not start.
struct Faults {
  std::atomic<int> count{0};
  void report(const std::string &what) {
    if (count++ < 20) {
      std::fprintf(stderr, "soak fault: %s\n", what.c_str());
    }
  }
};

Faults faults;
std::atomic<long> notesHeard{0};
std::atomic<unsigned> callbackDice{0};

// Calls back in, as the contract allows; now and then removes itself or frees its own song.
void onNote(FMUSIC_MODULE *mod, unsigned char instrument) {
  ++notesHeard;
  const int order = FMUSIC_GetOrder(mod);
  const int row = FMUSIC_GetRow(mod);
  if (order >= kMaxOrders || row >= kMaxRows || order < -1 || row < -1) {
    faults.report("position in a callback: order " + std::to_string(order) + " row " + std::to_string(row));
  }
  const unsigned dice = callbackDice++ % 997;
  if (dice == 0) {
    FMUSIC_SetInstCallback(mod, nullptr, instrument);
  }
  if (dice == 1) {
    FMUSIC_FreeSong(mod);
  }
}

// A failing call on a handle may only say the handle is gone (or the argument was bad), or
// that the library is closed just now.
void expectHandleError(const char *call) {
  const int error = FSOUND_GetError();
  if (error != FSOUND_ERR_INVALID_PARAM && error != FSOUND_ERR_UNINITIALIZED) {
    faults.report(std::string(call) + " failed with " + std::to_string(error));
  }
}

bool startLibrary() {
  return FSOUND_SetOutput(FSOUND_OUTPUT_NOSOUND) && FSOUND_Init(kRate, kChannels, 0) &&
         FSOUND_DSP_SetActive(FSOUND_DSP_GetFFTUnit(), 1);
}

// Closes the library under the other threads (every handle goes) and starts it again.
void restartNowAndThen(const std::atomic<bool> &stop, std::atomic<long> &restarts, unsigned seed) {
  std::mt19937 random(seed);
  while (!stop) {
    const auto pause = std::chrono::milliseconds(std::uniform_int_distribution<int>(500, 3000)(random));
    for (auto until = Clock::now() + pause; Clock::now() < until && !stop;) {
      sleepSeconds(0.01);
    }
    FSOUND_Close();
    if (!startLibrary()) {
      faults.report("restart failed with " + std::to_string(FSOUND_GetError()));
    }
    ++restarts;
  }
}

class Chaos {
 public:
  Chaos(std::array<std::atomic<FMUSIC_MODULE *>, 2> &songs, std::array<std::atomic<FSOUND_STREAM *>, 2> &streams,
        unsigned seed)
      : songs_(songs), streams_(streams), random_(seed) {}

  std::atomic<long> calls{0};

  void run(const std::atomic<bool> &stop) {
    while (!stop) {
      step();
      ++calls;
    }
  }

 private:
  int pick(int low, int high) { return std::uniform_int_distribution<int>(low, high)(random_); }

  void step() {
    const int which = pick(0, 1);
    FMUSIC_MODULE *mod = songs_[which].load();
    FSOUND_STREAM *stream = streams_[which].load();
    switch (pick(0, 19)) {
      case 0:
        if (!FMUSIC_PlaySong(mod)) {
          expectHandleError("FMUSIC_PlaySong");
        }
        break;
      case 1:
        if (pick(0, 3) == 0 && !FMUSIC_StopSong(mod)) {
          expectHandleError("FMUSIC_StopSong");
        }
        break;
      case 2:
        if (!FMUSIC_SetLooping(mod, static_cast<FSOUND_BOOL>(pick(0, 3) != 0))) {
          expectHandleError("FMUSIC_SetLooping");
        }
        break;
      case 3: checkSongPosition(mod); break;
      case 4: {
        const int orders = FMUSIC_GetNumOrders(mod);
        if (orders < 0) {
          expectHandleError("FMUSIC_GetNumOrders");
        } else if (orders < 1 || orders > kMaxOrders) {
          faults.report("order count " + std::to_string(orders));
        }
        const int order = pick(-1, kMaxOrders);
        if (!FMUSIC_SetOrder(mod, order)) {
          expectHandleError("FMUSIC_SetOrder");
        }
        break;
      }
      case 5:
        if (!FMUSIC_SetMasterVolume(mod, pick(-8, 264))) {
          expectHandleError("FMUSIC_SetMasterVolume");
        }
        break;
      case 6:
      case 7: {
        const FMUSIC_CALLBACK callback = pick(0, 2) != 0 ? &onNote : nullptr;
        if (!FMUSIC_SetInstCallback(mod, callback, pick(-1, 5))) {
          expectHandleError("FMUSIC_SetInstCallback");
        }
        break;
      }
      case 8:
        if (pick(0, 9) == 0) {
          reloadSong(which);
        }
        break;
      case 9: {
        const int channel = pick(0, 3) == 0 ? pick(-1, kChannels) : -1;
        if (FSOUND_Stream_Play(channel, stream) < 0) {
          expectHandleError("FSOUND_Stream_Play");
        }
        break;
      }
      case 10:
        if (pick(0, 3) == 0 && !FSOUND_Stream_Stop(stream)) {
          expectHandleError("FSOUND_Stream_Stop");
        }
        break;
      case 11:
        if (!FSOUND_Stream_SetTime(stream, pick(-100, kStreamMs + 100))) {
          expectHandleError("FSOUND_Stream_SetTime");
        }
        break;
      case 12: checkStreamTime(stream); break;
      case 13: {
        const int length = FSOUND_Stream_GetLengthMs(stream);
        if (length < 0) {
          expectHandleError("FSOUND_Stream_GetLengthMs");
        } else if (length != kStreamMs) {
          faults.report("stream length " + std::to_string(length));
        }
        break;
      }
      case 14:
        if (pick(0, 9) == 0) {
          reopenStream(which);
        }
        break;
      case 15: checkSpectrum(); break;
      case 16: FSOUND_DSP_SetActive(FSOUND_DSP_GetFFTUnit(), static_cast<FSOUND_BOOL>(pick(0, 4) != 0)); break;
      case 17: FSOUND_Update(); break;
      case 18: std::this_thread::sleep_for(std::chrono::microseconds(pick(0, 2000))); break;
      default:
        checkSongPosition(mod);
        checkStreamTime(stream);
        break;
    }
  }

  void reloadSong(int which) {
    FMUSIC_MODULE *fresh = FMUSIC_LoadSong(fixture(kSongs[which]).c_str());
    if (fresh == nullptr) {
      expectHandleError("FMUSIC_LoadSong");
      return;
    }
    FMUSIC_SetLooping(fresh, 1);
    FMUSIC_PlaySong(fresh);
    // Exchanged, so every handle is freed once, by whoever takes it out (unless its own callback freed it).
    FMUSIC_MODULE *old = songs_[which].exchange(fresh);
    if (!FMUSIC_FreeSong(old)) {
      expectHandleError("FMUSIC_FreeSong");
    }
  }

  void reopenStream(int which) {
    FSOUND_STREAM *fresh = FSOUND_Stream_Open(fixture(kStreams[which]).c_str(), FSOUND_NORMAL, 0, 0);
    if (fresh == nullptr) {
      expectHandleError("FSOUND_Stream_Open");
      return;
    }
    FSOUND_Stream_Play(-1, fresh);
    FSOUND_STREAM *old = streams_[which].exchange(fresh);
    if (!FSOUND_Stream_Close(old)) {
      expectHandleError("FSOUND_Stream_Close");
    }
  }

  static void checkSongPosition(FMUSIC_MODULE *mod) {
    const int order = FMUSIC_GetOrder(mod);
    const int row = FMUSIC_GetRow(mod);
    if (order < 0) {
      expectHandleError("FMUSIC_GetOrder");
    }
    if (row < 0) {
      expectHandleError("FMUSIC_GetRow");
    }
    if (order >= kMaxOrders || row >= kMaxRows) {
      faults.report("song position order " + std::to_string(order) + " row " + std::to_string(row));
    }
  }

  static void checkStreamTime(FSOUND_STREAM *stream) {
    const int time = FSOUND_Stream_GetTime(stream);
    if (time < 0) {
      expectHandleError("FSOUND_Stream_GetTime");
    } else if (time > kStreamMs) {
      faults.report("stream time " + std::to_string(time));
    }
  }

  static void checkSpectrum() {
    const float *bins = FSOUND_DSP_GetSpectrum();
    if (bins == nullptr) {
      return;  // the unit is off just now
    }
    for (int i = 0; i < FSOUND_SPECTRUM_BINS; ++i) {
      if (!std::isfinite(bins[i]) || bins[i] < 0.0f) {
        faults.report("spectrum bin " + std::to_string(i) + " reads " + std::to_string(bins[i]));
        return;
      }
    }
  }

  std::array<std::atomic<FMUSIC_MODULE *>, 2> &songs_;
  std::array<std::atomic<FSOUND_STREAM *>, 2> &streams_;
  std::mt19937 random_;
};

TEST(Soak, RandomCallsFromOtherThreadsWhileTwoSongsAndTwoStreamsPlay) {
  // A sanitizer's runtime may start a helper thread with the first thread made: count after one.
  std::thread([] {}).join();
  const int threadsBefore = entriesIn("/proc/self/task");
  const int filesBefore = entriesIn("/proc/self/fd");
  ASSERT_TRUE(startLibrary()) << FSOUND_GetError();

  std::array<std::atomic<FMUSIC_MODULE *>, 2> songs{};
  std::array<std::atomic<FSOUND_STREAM *>, 2> streams{};
  for (int i = 0; i < 2; ++i) {
    FMUSIC_MODULE *mod = FMUSIC_LoadSong(fixture(kSongs[i]).c_str());
    FSOUND_STREAM *stream = FSOUND_Stream_Open(fixture(kStreams[i]).c_str(), FSOUND_NORMAL, 0, 0);
    ASSERT_NE(mod, nullptr);
    ASSERT_NE(stream, nullptr);
    FMUSIC_SetLooping(mod, 1);
    for (int instrument = 0; instrument < 4; ++instrument) {
      FMUSIC_SetInstCallback(mod, &onNote, instrument);
    }
    ASSERT_TRUE(FMUSIC_PlaySong(mod));
    ASSERT_GE(FSOUND_Stream_Play(-1, stream), 0);
    songs[static_cast<std::size_t>(i)] = mod;
    streams[static_cast<std::size_t>(i)] = stream;
  }

  const double seconds = soakSeconds();
  const unsigned seed = static_cast<unsigned>(std::random_device{}());
  std::fprintf(stderr, "soak: %.0f s, seed %u\n", seconds, seed);
  std::vector<std::unique_ptr<Chaos>> chaos;
  for (int t = 0; t < kChaosThreads; ++t) {
    chaos.push_back(std::make_unique<Chaos>(songs, streams, seed + static_cast<unsigned>(t)));
  }
  std::atomic<bool> stop{false};
  std::vector<std::thread> threads;
  for (auto &c : chaos) {
    threads.emplace_back([&c, &stop] { c->run(stop); });
  }
  std::atomic<long> restarts{0};
  threads.emplace_back([&] { restartNowAndThen(stop, restarts, seed + kChaosThreads); });

  // Watch: every thread keeps returning from its calls; memory after a warm-up stays put.
  const auto start = Clock::now();
  const double warmUp = std::min(10.0, seconds / 4);
  long warmRss = -1, peakRss = 0;
  // Per thread: its count of calls (the last one counts restarts) and when it last moved.
  const auto progress = [&](std::size_t t) { return t < chaos.size() ? chaos[t]->calls.load() : restarts.load(); };
  std::vector<long> lastCount(chaos.size() + 1, -1);
  std::vector<Clock::time_point> lastMoved(chaos.size() + 1, Clock::now());
  bool stalled = false;
  while (secondsSince(start) < seconds && !stalled) {
    sleepSeconds(0.25);
    const long rss = residentBytes();
    if (warmRss < 0 && secondsSince(start) >= warmUp) {
      warmRss = rss;
    }
    if (warmRss >= 0) {
      peakRss = std::max(peakRss, rss);
    }
    for (std::size_t t = 0; t < lastCount.size(); ++t) {
      const long count = progress(t);
      if (count != lastCount[t]) {
        lastMoved[t] = Clock::now();
      }
      lastCount[t] = count;
      stalled = stalled || secondsSince(lastMoved[t]) > kStallSeconds;  // far beyond a pause between restarts
    }
  }
  if (stalled) {
    std::fprintf(stderr, "soak: a thread has not returned from a call for %.0f s\n", kStallSeconds);
    std::abort();  // joining would hang; the core shows where
  }
  stop = true;
  for (auto &t : threads) {
    t.join();
  }
  long totalCalls = 0;
  for (auto &c : chaos) {
    totalCalls += c->calls;
  }
  const long endRss = residentBytes();
  std::fprintf(
      stderr,
      "soak: %ld calls, %ld restarts, %ld notes heard, resident after warm-up %ld KB, peak %ld KB, end %ld KB\n",
      totalCalls, restarts.load(), notesHeard.load(), warmRss / 1024, peakRss / 1024, endRss / 1024);

  // Still alive: a song from its start reaches its callbacks, a stream from its start moves on.
  FMUSIC_MODULE *song = FMUSIC_LoadSong(fixture("callbacks.xm").c_str());
  ASSERT_NE(song, nullptr);
  const long heard = notesHeard;
  ASSERT_TRUE(FMUSIC_SetInstCallback(song, &onNote, 0));
  ASSERT_TRUE(FMUSIC_PlaySong(song));
  EXPECT_TRUE(waitFor([&] { return notesHeard > heard; }, 10.0)) << "no callback after the soak";
  FSOUND_STREAM *stream = FSOUND_Stream_Open(fixture(kStreams[0]).c_str(), FSOUND_NORMAL, 0, 0);
  ASSERT_NE(stream, nullptr);
  ASSERT_GE(FSOUND_Stream_Play(-1, stream), 0);
  EXPECT_TRUE(waitFor([&] { return FSOUND_Stream_GetTime(stream) > 100; }, 10.0)) << "the stream stands still";

  EXPECT_EQ(faults.count.load(), 0);
  EXPECT_GT(totalCalls, 0);
  EXPECT_GT(restarts.load(), 0);
  if (kResidentMemoryTellsLeaks) {
    EXPECT_LE(endRss - warmRss, kMaxGrowthBytes) << "resident memory grew from " << warmRss << " to " << endRss;
  }

  // Closing frees what the slots still hold (some went with a restart or their own callback).
  FSOUND_Close();
  // A joined thread may linger in /proc for a moment after the join returns.
  waitFor([&] { return entriesIn("/proc/self/task") == threadsBefore; }, 5.0);
  EXPECT_EQ(entriesIn("/proc/self/task"), threadsBefore) << "threads left running";
  EXPECT_EQ(entriesIn("/proc/self/fd"), filesBefore) << "files left open";
}

}  // namespace
}  // namespace tracksound_test
