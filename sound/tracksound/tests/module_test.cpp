// SPDX-License-Identifier: MIT
// Module playback on the silent output: position, tempo, jumps, looping, stopping.
#include "test_support.h"

namespace tracksound_test {
namespace {

// tempo.xm: 4 orders of 16 rows at 60 ms a row.
constexpr double kRowSeconds = 0.06;
constexpr int kRowsPerOrder = 16;
constexpr int kOrders = 4;

class ModulePlayback : public SilentLibrary {
 protected:
  void SetUp() override {
    SilentLibrary::SetUp();
    mod = loadSong("tempo.xm");
    // A fatal failure in SetUp makes gtest skip the test body, so no test here goes on with a null
    // mod.
    ASSERT_NE(mod, nullptr);
  }
  // The position as one count of rows from the song's start: order 2, row 5 gives 2 * 16 + 5 = 37.
  // It holds only for songs with 16 rows in every order, as tempo.xm has.
  int rowIndex() const { return FMUSIC_GetOrder(mod) * kRowsPerOrder + FMUSIC_GetRow(mod); }
  // Same position twice, some blocks apart: the song is not moving.
  bool standsStill() const {
    const int before = rowIndex();
    // Three rows are 180 ms, so a playing song would have moved on, and with 64 rows in all a
    // looping one could not be back at the same place.
    sleepSeconds(3 * kRowSeconds);
    return rowIndex() == before;
  }

  FMUSIC_MODULE *mod = nullptr;
};

TEST_F(ModulePlayback, CountsItsOrders) {
  EXPECT_EQ(FMUSIC_GetNumOrders(mod), kOrders);
  FMUSIC_MODULE *single = loadSong("callbacks.xm");
  EXPECT_EQ(FMUSIC_GetNumOrders(single), 1);
}

TEST_F(ModulePlayback, IsStillAtTheStartUntilPlayed) {
  EXPECT_EQ(FMUSIC_GetOrder(mod), 0);
  EXPECT_EQ(FMUSIC_GetRow(mod), 0);
  EXPECT_TRUE(standsStill());
}

// Rows follow the wall clock at the written speed and BPM; the generous margin
// is for a busy machine, not for the library.
TEST_F(ModulePlayback, AdvancesAtTheWrittenTempo) {
  ASSERT_TRUE(FMUSIC_PlaySong(mod));
  const auto start = Clock::now();
  int previous = 0;
  // 1.5 s is 25 rows of the song's 64, so the end stays out of reach and the row count has no
  // reason to fall.
  while (secondsSince(start) < 1.5) {
    // The clock read on both sides of the position, so a pause of this thread cannot fail it.
    const double before = secondsSince(start);
    const int row = rowIndex();
    const double after = secondsSince(start);
    // The lower bound takes the earlier clock reading and the upper bound the later one. With 0.60
    // s before and 0.66 s after, rows 7 to 14 pass.
    EXPECT_GE(row, before / kRowSeconds - 3.0);
    EXPECT_LE(row, after / kRowSeconds + 3.0);
    EXPECT_GE(row, previous) << "rows never go back";
    previous = row;
    sleepSeconds(0.02);
  }
  EXPECT_GE(FMUSIC_GetOrder(mod), 1) << "1.5 s is more than one 0.96 s order";
}

TEST_F(ModulePlayback, SetOrderJumpsToRowZeroAtOnce) {
  ASSERT_TRUE(FMUSIC_PlaySong(mod));
  // Some rows must have gone by first, or the row 0 expected after the jump could be the one the
  // song started on.
  ASSERT_TRUE(waitFor([&] { return FMUSIC_GetRow(mod) >= 3; }, 5.0));
  ASSERT_TRUE(FMUSIC_SetOrder(mod, 2));
  EXPECT_EQ(FMUSIC_GetOrder(mod), 2);
  EXPECT_EQ(FMUSIC_GetRow(mod), 0);
  const auto jumped = Clock::now();
  ASSERT_TRUE(waitFor([&] { return FMUSIC_GetRow(mod) >= 5; }, 5.0));
  EXPECT_EQ(FMUSIC_GetOrder(mod), 2) << "playing on from the new order";
  // Five rows take 0.30 s, so anything from 0.1 to 0.5 s passes. An order lasts 0.96 s, which
  // leaves the song well inside order 2.
  EXPECT_NEAR(secondsSince(jumped), 5 * kRowSeconds, 0.2);
}

TEST_F(ModulePlayback, SetOrderWorksBeforePlaying) {
  ASSERT_TRUE(FMUSIC_SetOrder(mod, kOrders - 1));
  EXPECT_EQ(FMUSIC_GetOrder(mod), kOrders - 1);
}

class OrderOutOfRange : public ModulePlayback, public ::testing::WithParamInterface<int> {};

TEST_P(OrderOutOfRange, FailsAndLeavesThePosition) {
  ASSERT_TRUE(FMUSIC_PlaySong(mod));
  // Order 1 and not 0, so that a refused jump which sent the song back to its start would show.
  ASSERT_TRUE(FMUSIC_SetOrder(mod, 1));
  EXPECT_FALSE(FMUSIC_SetOrder(mod, GetParam()));
  EXPECT_EQ(FSOUND_GetError(), FSOUND_ERR_INVALID_PARAM);
  EXPECT_EQ(FMUSIC_GetOrder(mod), 1);
  EXPECT_LT(FMUSIC_GetRow(mod), 8) << "still the same run through order 1";
}

// Orders count from 0, so kOrders is the first one past the end and -1 the last one before the
// start.
INSTANTIATE_TEST_SUITE_P(Tracksound, OrderOutOfRange, ::testing::Values(-1, kOrders, 1000, -1000));

TEST_F(ModulePlayback, WithoutLoopingStopsAtTheEnd) {
  ASSERT_TRUE(FMUSIC_PlaySong(mod));
  ASSERT_TRUE(FMUSIC_SetOrder(mod, kOrders - 1));
  // The last row starts 15 * 60 = 900 ms after the jump. A song that holds there at its end cannot
  // slip past this exact match between two looks.
  ASSERT_TRUE(waitFor([&] { return FMUSIC_GetRow(mod) == kRowsPerOrder - 1; }, 5.0));
  sleepSeconds(0.3);  // well past the song's end
  EXPECT_EQ(FMUSIC_GetOrder(mod), kOrders - 1) << "must not wrap";
  EXPECT_EQ(FMUSIC_GetRow(mod), kRowsPerOrder - 1);
  EXPECT_TRUE(standsStill());
}

TEST_F(ModulePlayback, LoopingWrapsToTheStart) {
  ASSERT_TRUE(FMUSIC_SetLooping(mod, 1));
  ASSERT_TRUE(FMUSIC_PlaySong(mod));
  // Starting from the last order brings the wrap after 0.96 s instead of 3.84 s. It also means
  // that order 0, seen next, can only come from wrapping.
  ASSERT_TRUE(FMUSIC_SetOrder(mod, kOrders - 1));
  ASSERT_TRUE(waitFor([&] { return FMUSIC_GetOrder(mod) == 0; }, 5.0)) << "never came round";
  ASSERT_TRUE(waitFor([&] { return FMUSIC_GetRow(mod) >= 3; }, 5.0)) << "and plays on";
  EXPECT_EQ(FMUSIC_GetOrder(mod), 0);
}

TEST_F(ModulePlayback, LoopingCanBeTurnedOffAgain) {
  ASSERT_TRUE(FMUSIC_SetLooping(mod, 1));
  ASSERT_TRUE(FMUSIC_SetLooping(mod, 0));
  ASSERT_TRUE(FMUSIC_PlaySong(mod));
  ASSERT_TRUE(FMUSIC_SetOrder(mod, kOrders - 1));
  // The order's 0.96 s and 0.3 s more: a song still looping would by now be about five rows into
  // order 0.
  sleepSeconds(kRowsPerOrder * kRowSeconds + 0.3);
  EXPECT_EQ(FMUSIC_GetOrder(mod), kOrders - 1);
}

TEST_F(ModulePlayback, PlayStartsFromTheBeginningEvenAfterTheEnd) {
  ASSERT_TRUE(FMUSIC_PlaySong(mod));
  ASSERT_TRUE(FMUSIC_SetOrder(mod, kOrders - 1));
  sleepSeconds(kRowsPerOrder * kRowSeconds + 0.2);
  ASSERT_TRUE(standsStill()) << "ended";
  ASSERT_TRUE(FMUSIC_PlaySong(mod));
  EXPECT_EQ(FMUSIC_GetOrder(mod), 0);
  // Row 1 is allowed because the new run may already be past its first 60 ms when the row is read.
  EXPECT_LE(FMUSIC_GetRow(mod), 1);
  EXPECT_TRUE(waitFor([&] { return FMUSIC_GetRow(mod) >= 4; }, 5.0)) << "and plays";
  EXPECT_EQ(FMUSIC_GetOrder(mod), 0);
}

TEST_F(ModulePlayback, StopHoldsThePosition) {
  ASSERT_TRUE(FMUSIC_PlaySong(mod));
  ASSERT_TRUE(waitFor([&] { return FMUSIC_GetRow(mod) >= 3; }, 5.0));
  ASSERT_TRUE(FMUSIC_StopSong(mod));
  const int stopped = rowIndex();
  EXPECT_TRUE(standsStill());
  EXPECT_LE(rowIndex() - stopped, 0);
}

TEST_F(ModulePlayback, TwoSongsPlayTogether) {
  FMUSIC_MODULE *other = loadSong("tempo.xm");
  ASSERT_TRUE(FMUSIC_PlaySong(mod));
  ASSERT_TRUE(FMUSIC_PlaySong(other));
  ASSERT_TRUE(FMUSIC_SetOrder(other, 2));
  // The other song went to row 0 of its order after mod had begun, so once it shows row 4 mod must
  // have played at least as long. Both still have most of an order left, which keeps mod in order
  // 0.
  ASSERT_TRUE(waitFor([&] { return FMUSIC_GetRow(other) >= 4; }, 5.0));
  EXPECT_EQ(FMUSIC_GetOrder(other), 2);
  EXPECT_EQ(FMUSIC_GetOrder(mod), 0);
  EXPECT_GE(FMUSIC_GetRow(mod), 4);
}

TEST_F(ModulePlayback, FreeWhilePlaying) {
  ASSERT_TRUE(FMUSIC_SetLooping(mod, 1));
  ASSERT_TRUE(FMUSIC_PlaySong(mod));
  sleepSeconds(0.1);
  // The handle is finished with here, and the rest of the test uses only the newly loaded song.
  EXPECT_TRUE(FMUSIC_FreeSong(mod));
  sleepSeconds(0.05);  // the mixer plays on without it
  FMUSIC_MODULE *next = loadSong("tempo.xm");
  ASSERT_TRUE(FMUSIC_PlaySong(next));
  EXPECT_TRUE(waitFor([&] { return FMUSIC_GetRow(next) >= 2; }, 5.0));
}

}  // namespace
}  // namespace tracksound_test
