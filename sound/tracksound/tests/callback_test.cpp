// SPDX-License-Identifier: MIT
// Instrument callbacks: which notes trigger, in what order, and calling back in.
#include "test_support.h"

#include <atomic>
#include <mutex>
#include <utility>
#include <vector>

namespace tracksound_test {
namespace {

// callbacks.xm at 40 ms a row, 32 rows: (row, 0-based instrument) of every
// note that triggers. Notes under tone portamento (effect 3, effect 5, volume
// column) and the key-off do not; a note with no instrument takes the channel's last.
using Event = std::pair<int, int>;
const std::vector<Event> kExpected{{0, 0}, {0, 1}, {2, 1}, {4, 1}, {14, 2}, {14, 2}, {18, 1}, {20, 3}};
constexpr double kSongSeconds = 32 * 0.04;

// What the callbacks saw. The callback reads the position back through the
// library, which deadlocks if callbacks run under the library's lock.
struct Recorder {
  std::mutex mutex;
  std::vector<Event> events;
  std::vector<int> orders;
  FMUSIC_MODULE *seenModule = nullptr;

  std::vector<Event> snapshot() {
    std::lock_guard<std::mutex> lock(mutex);
    return events;
  }
  std::size_t count() { return snapshot().size(); }
  int countOf(int instrument) {
    int n = 0;
    for (const Event &e : snapshot()) {
      n += e.second == instrument;
    }
    return n;
  }
};

Recorder *recorder = nullptr;

void record(FMUSIC_MODULE *mod, unsigned char instrument) {
  const int order = FMUSIC_GetOrder(mod);
  const int row = FMUSIC_GetRow(mod);
  std::lock_guard<std::mutex> lock(recorder->mutex);
  recorder->events.emplace_back(row, instrument);
  recorder->orders.push_back(order);
  recorder->seenModule = mod;
}

class InstrumentCallbacks : public SilentLibrary {
 protected:
  void SetUp() override {
    SilentLibrary::SetUp();
    recorder = &rec;
    mod = loadSong("callbacks.xm");
    ASSERT_NE(mod, nullptr);
  }
  void TearDown() override {
    SilentLibrary::TearDown();  // no callback runs once the library is closed
    recorder = nullptr;
  }
  void listen(std::initializer_list<int> instruments) {
    for (int i : instruments) {
      ASSERT_TRUE(FMUSIC_SetInstCallback(mod, record, i));
    }
  }

  Recorder rec;
  FMUSIC_MODULE *mod = nullptr;
};

TEST_F(InstrumentCallbacks, ArriveInRowOrderWithTheirInstruments) {
  listen({0, 1, 2, 3});
  ASSERT_TRUE(FMUSIC_PlaySong(mod));
  ASSERT_TRUE(waitFor([&] { return rec.count() >= kExpected.size(); }, 10.0)) << rec.count() << " events";
  sleepSeconds(kSongSeconds);  // the song has ended: nothing more may come
  EXPECT_EQ(rec.snapshot(), kExpected);
  EXPECT_EQ(rec.seenModule, mod);
  for (int order : rec.orders) {
    EXPECT_EQ(order, 0);
  }
}

TEST_F(InstrumentCallbacks, OnlyForInstrumentsListenedTo) {
  listen({1});
  ASSERT_TRUE(FMUSIC_PlaySong(mod));
  ASSERT_TRUE(waitFor([&] { return rec.count() >= 4; }, 10.0));
  sleepSeconds(kSongSeconds);
  EXPECT_EQ(rec.snapshot(), (std::vector<Event>{{0, 1}, {2, 1}, {4, 1}, {18, 1}}));
}

TEST_F(InstrumentCallbacks, NoneAfterRemoval) {
  listen({0, 1, 3});
  ASSERT_TRUE(FMUSIC_SetLooping(mod, 1));
  ASSERT_TRUE(FMUSIC_PlaySong(mod));
  ASSERT_TRUE(waitFor([&] { return rec.countOf(3) >= 1; }, 10.0));  // row 20 of the first pass
  ASSERT_TRUE(FMUSIC_SetInstCallback(mod, nullptr, 1));
  const int removedCount = rec.countOf(1);
  // The next pass plays instrument 0 at row 0 and instrument 1 again by row 18.
  ASSERT_TRUE(waitFor([&] { return rec.countOf(3) >= 2; }, 10.0)) << "a whole second pass";
  EXPECT_EQ(rec.countOf(1), removedCount);
  EXPECT_GE(rec.countOf(0), 2);
}

TEST_F(InstrumentCallbacks, ReplayedSongReportsAgain) {
  listen({0});
  ASSERT_TRUE(FMUSIC_PlaySong(mod));
  ASSERT_TRUE(waitFor([&] { return rec.count() >= 1; }, 10.0));
  sleepSeconds(kSongSeconds);
  ASSERT_TRUE(FMUSIC_PlaySong(mod));
  EXPECT_TRUE(waitFor([&] { return rec.count() >= 2; }, 10.0));
}

TEST_F(InstrumentCallbacks, SetOrderReportsTheNewRow) {
  FMUSIC_MODULE *tempo = loadSong("tempo.xm");  // a note on row 0 of every order
  ASSERT_TRUE(FMUSIC_SetInstCallback(tempo, record, 0));
  ASSERT_TRUE(FMUSIC_PlaySong(tempo));
  ASSERT_TRUE(waitFor([&] { return rec.count() >= 1; }, 10.0));
  ASSERT_TRUE(FMUSIC_SetOrder(tempo, 3));
  ASSERT_TRUE(waitFor([&] { return rec.count() >= 2; }, 10.0));
  std::lock_guard<std::mutex> lock(rec.mutex);
  EXPECT_EQ(rec.orders[1], 3);
  EXPECT_EQ(rec.events[1], Event(0, 0));
}

// A callback that frees its own module, then one that stops and restarts it:
// both from the mixing thread, neither may deadlock or touch freed memory.
std::atomic<int> selfFreed{0};

void freeSelf(FMUSIC_MODULE *mod, unsigned char) {
  if (FMUSIC_FreeSong(mod)) {
    ++selfFreed;
  }
}

TEST_F(InstrumentCallbacks, MayFreeItsOwnModule) {
  ASSERT_TRUE(FMUSIC_SetInstCallback(mod, freeSelf, 0));
  ASSERT_TRUE(FMUSIC_SetInstCallback(mod, freeSelf, 1));  // same row: must not run on the freed module
  ASSERT_TRUE(FMUSIC_PlaySong(mod));
  ASSERT_TRUE(waitFor([] { return selfFreed.load() >= 1; }, 10.0));
  sleepSeconds(0.1);
  EXPECT_EQ(selfFreed.load(), 1);
  EXPECT_EQ(FMUSIC_GetOrder(mod), -1);
  EXPECT_EQ(FSOUND_GetError(), FSOUND_ERR_INVALID_PARAM);
}

void restart(FMUSIC_MODULE *mod, unsigned char instrument) {
  record(mod, instrument);
  if (recorder->count() == 1) {
    FMUSIC_SetOrder(mod, 0);  // back to row 0 once
  }
}

TEST_F(InstrumentCallbacks, MayMoveItsOwnSong) {
  ASSERT_TRUE(FMUSIC_SetInstCallback(mod, restart, 3));
  ASSERT_TRUE(FMUSIC_PlaySong(mod));
  ASSERT_TRUE(waitFor([&] { return rec.count() >= 2; }, 10.0)) << "row 20 came round again";
  EXPECT_EQ(rec.snapshot(), (std::vector<Event>{{20, 3}, {20, 3}}));
}

}  // namespace
}  // namespace tracksound_test
