// SPDX-License-Identifier: MIT
// The position heard, against the song itself: libopenmpt read one frame at a
// time tells exactly on which frame each row starts.
#include "decoder.h"
#include "mixer.h"
#include "module_loader.h"
#include "module_player.h"
#include "position_at.h"
#include "spectrum.h"
#include "stream_player.h"
#include "test_support.h"

#include <libopenmpt/libopenmpt.hpp>

#include <cctype>
#include <climits>
#include <fstream>
#include <initializer_list>
#include <random>
#include <vector>

namespace tracksound_test {
namespace {

struct Position {
  int order;
  int row;
  bool operator==(const Position &o) const { return order == o.order && row == o.row; }
};

std::ostream &operator<<(std::ostream &out, const Position &p) { return out << p.order << ":" << p.row; }

class SongTruth {
 public:
  SongTruth(const std::string &path, int startOrder) {
    std::ifstream file(path, std::ios::binary);
    openmpt::module song(file);
    song.set_repeat_count(0);
    if (startOrder > 0) {
      song.set_position_order_row(startOrder, 0);
    }
    float frame[2];
    for (std::int64_t f = 0; song.read_interleaved_stereo(kRate, 1, frame) == 1; ++f) {
      const Position p{song.get_current_order(), song.get_current_row()};
      // Once the song is over, the position reads as back at the start (these songs never go back).
      if (!starts_.empty() && !(starts_.back().second == p) &&
          (p.order < starts_.back().second.order || p == Position{0, 0})) {
        break;
      }
      if (starts_.empty() || !(starts_.back().second == p)) {
        starts_.emplace_back(f, p);
      }
    }
    length_ = starts_.empty() ? 0 : frames();
  }
  std::int64_t frames() const { return length_ ? length_ : starts_.back().first + 1; }
  std::size_t rows() const { return starts_.size(); }
  std::int64_t start(std::size_t i) const { return starts_[i].first; }
  // The row playing at frame `f`.
  Position at(std::int64_t f) const {
    Position p = starts_.front().second;
    for (const auto &[frame, position] : starts_) {
      if (frame <= f) {
        p = position;
      }
    }
    return p;
  }
  // What may be reported once `heard` frames have been heard: the row of the last frame
  // heard. Rows are placed on the frame they start on, never before nor after.
  bool allows(std::int64_t heard, const Position &reported) const {
    return reported == at(std::max<std::int64_t>(heard - 1, 0));
  }

 private:
  std::vector<std::pair<std::int64_t, Position>> starts_;
  std::int64_t length_ = 0;
};

// The manual output: the listener is exactly at the end of what was rendered.
class ManualLibrary : public ::testing::Test {
 protected:
  void SetUp() override {
    ASSERT_TRUE(FSOUND_SetOutput(TRACKSOUND_OUTPUT_MANUAL));
    ASSERT_TRUE(FSOUND_Init(kRate, 32, 0)) << FSOUND_GetError();
  }
  void TearDown() override {
    FSOUND_Close();
    FSOUND_SetOutput(FSOUND_OUTPUT_NOSOUND);
  }
  void render(int frames) {
    buffer.resize(2 * static_cast<std::size_t>(frames));
    ASSERT_EQ(TRACKSOUND_Render(buffer.data(), frames), frames);
    rendered += frames;
  }
  static Position positionOf(FMUSIC_MODULE *mod) { return {FMUSIC_GetOrder(mod), FMUSIC_GetRow(mod)}; }
  static Position positionAt(FMUSIC_MODULE *mod, long long frame) {
    Position p{-2, -2};
    EXPECT_TRUE(TRACKSOUND_GetPositionAt(mod, frame, &p.order, &p.row)) << FSOUND_GetError();
    return p;
  }

  std::vector<short> buffer;
  std::int64_t rendered = 0;
};

class HeardRows : public ManualLibrary, public ::testing::WithParamInterface<const char *> {};

// Rendered in uneven pieces, from one frame to several rows at a time.
TEST_P(HeardRows, FollowTheSongToTheFrame) {
  const SongTruth truth(fixture(GetParam()), 0);
  FMUSIC_MODULE *mod = FMUSIC_LoadSong(fixture(GetParam()).c_str());
  ASSERT_NE(mod, nullptr);
  ASSERT_TRUE(FMUSIC_PlaySong(mod));
  EXPECT_EQ(positionOf(mod), (Position{0, 0})) << "heard from the moment it starts";
  std::mt19937 random(5);
  std::uniform_int_distribution<int> piece(1, 6000);
  while (rendered < truth.frames()) {
    render(static_cast<int>(std::min<std::int64_t>(piece(random), truth.frames() - rendered)));
    ASSERT_EQ(TRACKSOUND_GetHeardFrame(), rendered);
    const Position reported = positionOf(mod);
    ASSERT_TRUE(truth.allows(rendered, reported))
        << "after " << rendered << " frames: reported " << reported << ", heard " << truth.at(rendered - 1);
  }
}

// Every row, looked at from just before to just after its start.
TEST_P(HeardRows, ChangeWithinAFewFramesOfTheirStart) {
  const SongTruth truth(fixture(GetParam()), 0);
  FMUSIC_MODULE *mod = FMUSIC_LoadSong(fixture(GetParam()).c_str());
  ASSERT_TRUE(FMUSIC_PlaySong(mod));
  for (std::size_t i = 1; i < truth.rows(); ++i) {
    const std::int64_t start = truth.start(i);
    if (start > rendered) {
      render(static_cast<int>(start - rendered));
    }
    const Position before = positionOf(mod);  // all but the row's first frame heard
    render(1);
    EXPECT_EQ(before, truth.at(start - 1)) << "row " << i << " is not reported early";
    EXPECT_EQ(positionOf(mod), truth.at(start)) << "row " << i << " is reported on its first frame";
  }
}

// "tempo_changes.xm" reads TempoChanges.
std::string testName(const std::string &file) {
  std::string name;
  bool upper = true;
  for (const char c : file.substr(0, file.find('.'))) {
    if (c == '_') {
      upper = true;
      continue;
    }
    name += upper ? static_cast<char>(std::toupper(static_cast<unsigned char>(c))) : c;
    upper = false;
  }
  return name;
}

// short_rows.xm: rows of 3.75 ms, shorter than a mixing block.
INSTANTIATE_TEST_SUITE_P(Songs, HeardRows,
                         ::testing::Values("tempo.xm", "callbacks.xm", "tempo_changes.xm", "short_rows.xm"),
                         [](const auto &info) { return testName(info.param); });

// Notes called back on the manual output, with the frame each is heard at.
struct HeardNote {
  int row;
  long long frame;
  bool operator==(const HeardNote &o) const { return row == o.row && frame == o.frame; }
};

std::ostream &operator<<(std::ostream &out, const HeardNote &n) { return out << n.row << "@" << n.frame; }

std::vector<HeardNote> heardNotes;

void recordHeard(FMUSIC_MODULE *mod, unsigned char) {
  heardNotes.push_back({FMUSIC_GetRow(mod), TRACKSOUND_GetCallbackFrame()});
}

struct RepeatCase {
  const char *song;
  bool looping;
  // The notes heard in two seconds, each as its row and how many rows were played before it.
  std::vector<HeardNote> notes;
};

void PrintTo(const RepeatCase &c, std::ostream *out) { *out << c.song; }

std::vector<HeardNote> rowZeroEveryTime(int times) {
  std::vector<HeardNote> notes;
  for (int i = 0; i < times; ++i) {
    notes.push_back({0, i});
  }
  return notes;
}

class RepeatedRows : public ManualLibrary, public ::testing::WithParamInterface<RepeatCase> {};

// Rows of 1764 frames (speed 2, 125 BPM) played again with the position unchanged:
// each time is a note, called back at the frame where the row starts again.
TEST_P(RepeatedRows, CallBackEveryNotePlayed) {
  const RepeatCase &c = GetParam();
  constexpr long long kRowFrames = 1764;
  heardNotes.clear();
  FMUSIC_MODULE *mod = FMUSIC_LoadSong(fixture(c.song).c_str());
  ASSERT_NE(mod, nullptr);
  ASSERT_TRUE(FMUSIC_SetInstCallback(mod, recordHeard, 0));
  ASSERT_TRUE(FMUSIC_SetLooping(mod, c.looping));
  ASSERT_TRUE(FMUSIC_PlaySong(mod));
  while (rendered < 2 * kRate) {
    render(441);
  }
  std::vector<HeardNote> expected;
  for (const HeardNote &note : c.notes) {
    expected.push_back({note.row, note.frame * kRowFrames});
  }
  EXPECT_EQ(heardNotes, expected);
  FMUSIC_FreeSong(mod);
}

// Row 0 four times (E63), then notes on rows 2, 4 and 6; the song ends after row 7.
INSTANTIATE_TEST_SUITE_P(
    Songs, RepeatedRows,
    ::testing::Values(RepeatCase{"pattern_loop.xm", false, {{0, 0}, {0, 1}, {0, 2}, {0, 3}, {2, 5}, {4, 7}, {6, 9}}},
                      RepeatCase{"one_row.xm", true, rowZeroEveryTime(2 * kRate / 1764)},
                      RepeatCase{"jump_to_itself.xm", true, rowZeroEveryTime(2 * kRate / 1764)}),
    [](const auto &info) { return testName(info.param.song); });

// Rows shorter than a mixing block and than the pieces rendered: every note is called
// back, at the frame its row starts.
TEST_F(ManualLibrary, ShortRowsCallBackEveryNoteAtItsRowStart) {
  const SongTruth truth(fixture("short_rows.xm"), 0);
  ASSERT_EQ(truth.rows(), 256u);
  heardNotes.clear();
  FMUSIC_MODULE *mod = FMUSIC_LoadSong(fixture("short_rows.xm").c_str());
  ASSERT_NE(mod, nullptr);
  ASSERT_TRUE(FMUSIC_SetInstCallback(mod, recordHeard, 0));
  ASSERT_TRUE(FMUSIC_PlaySong(mod));
  while (rendered < truth.frames()) {
    render(441);
  }
  std::vector<HeardNote> expected;
  for (std::size_t i = 0; i < truth.rows(); ++i) {
    expected.push_back({truth.at(truth.start(i)).row, static_cast<long long>(truth.start(i))});
  }
  EXPECT_EQ(heardNotes, expected);
  FMUSIC_FreeSong(mod);
}

TEST_F(ManualLibrary, SetOrderShowsAtOnceThenPlaysOnFromThere) {
  const SongTruth fromOrder2(fixture("tempo.xm"), 2);
  FMUSIC_MODULE *mod = FMUSIC_LoadSong(fixture("tempo.xm").c_str());
  ASSERT_TRUE(FMUSIC_PlaySong(mod));
  render(7000);
  ASSERT_TRUE(FMUSIC_SetOrder(mod, 2));
  EXPECT_EQ(positionOf(mod), (Position{2, 0})) << "before another frame is mixed";
  const std::int64_t jumped = rendered;
  while (rendered - jumped < 30000) {
    render(999);
    ASSERT_TRUE(fromOrder2.allows(rendered - jumped, positionOf(mod))) << "at " << rendered - jumped;
  }
}

// Each row and order boundary looked at from its last frame before to its first: the pair is
// always one row's, never the old order with the new row or the other way round.
TEST_F(ManualLibrary, PositionAtGivesOneRowsOrderAndRowAcrossEveryBoundary) {
  const SongTruth truth(fixture("tempo.xm"), 0);
  FMUSIC_MODULE *mod = FMUSIC_LoadSong(fixture("tempo.xm").c_str());
  ASSERT_TRUE(FMUSIC_PlaySong(mod));
  EXPECT_EQ(positionAt(mod, 0), (Position{0, 0}));
  int orderChanges = 0;
  for (std::size_t i = 1; i < truth.rows(); ++i) {
    const std::int64_t start = truth.start(i);
    if (start > rendered) {
      render(static_cast<int>(start - rendered));
    }
    EXPECT_EQ(positionAt(mod, rendered), truth.at(start - 1)) << "before row " << i;
    render(1);
    EXPECT_EQ(positionAt(mod, rendered), truth.at(start)) << "row " << i;
    EXPECT_EQ(positionAt(mod, rendered), positionOf(mod)) << "row " << i;
    if (truth.at(start).order != truth.at(start - 1).order) {
      ++orderChanges;
    }
  }
  EXPECT_EQ(orderChanges, 3);
}

// The manual output mixes nothing ahead: later frames read as the last row mixed, earlier ones as now.
TEST_F(ManualLibrary, PositionAtOutsideWhatIsKnownIsThePositionHeardNow) {
  const SongTruth truth(fixture("tempo.xm"), 0);
  FMUSIC_MODULE *mod = FMUSIC_LoadSong(fixture("tempo.xm").c_str());
  ASSERT_TRUE(FMUSIC_PlaySong(mod));
  render(static_cast<int>(truth.start(20) + 100));  // order 1, row 4
  const Position now = truth.at(rendered - 1);
  ASSERT_EQ(now, (Position{1, 4}));
  for (const long long frame :
       std::initializer_list<long long>{LLONG_MIN, -1LL, 0LL, static_cast<long long>(truth.start(20)), rendered - 1,
                                        rendered, rendered + 1, rendered + kRate, LLONG_MAX}) {
    EXPECT_EQ(positionAt(mod, frame), now) << "frame " << frame;
  }
  ASSERT_TRUE(FMUSIC_SetOrder(mod, 3));
  EXPECT_EQ(positionAt(mod, rendered + kRate), (Position{3, 0})) << "a jump shows ahead at once";
  EXPECT_EQ(positionAt(mod, rendered - kRate), (Position{3, 0})) << "and what went before is forgotten";
}

// Failures leave -1 in both, where there is somewhere to leave it.
TEST_F(ManualLibrary, PositionAtFailsOnBadHandlesAndNullPointers) {
  FMUSIC_MODULE *mod = FMUSIC_LoadSong(fixture("tempo.xm").c_str());
  ASSERT_TRUE(FMUSIC_PlaySong(mod));
  FMUSIC_MODULE *freed = FMUSIC_LoadSong(fixture("tempo.xm").c_str());
  ASSERT_TRUE(FMUSIC_FreeSong(freed));
  int order = 7;
  int row = 7;
  struct Case {
    const char *what;
    FMUSIC_MODULE *mod;
    int *order;
    int *row;
  };
  for (const Case &c : {Case{"null module", nullptr, &order, &row}, Case{"freed module", freed, &order, &row},
                        Case{"null order", mod, nullptr, &row}, Case{"null row", mod, &order, nullptr}}) {
    order = row = 7;
    EXPECT_EQ(TRACKSOUND_GetPositionAt(c.mod, 0, c.order, c.row), 0) << c.what;
    EXPECT_EQ(FSOUND_GetError(), FSOUND_ERR_INVALID_PARAM) << c.what;
    if (c.order != nullptr) {
      EXPECT_EQ(order, -1) << c.what;
    }
    if (c.row != nullptr) {
      EXPECT_EQ(row, -1) << c.what;
    }
  }
  FSOUND_Close();
  order = row = 7;
  EXPECT_EQ(TRACKSOUND_GetPositionAt(mod, 0, &order, &row), 0);
  EXPECT_EQ(FSOUND_GetError(), FSOUND_ERR_UNINITIALIZED);
  EXPECT_EQ(order, -1);
  EXPECT_EQ(row, -1);
}

TEST_F(ManualLibrary, StreamTimeIsTheTimeHeardNotDecoded) {
  FSOUND_STREAM *stream = FSOUND_Stream_Open(fixture("tone.wav").c_str(), FSOUND_NORMAL, 0, 0);
  ASSERT_NE(stream, nullptr);
  ASSERT_GE(FSOUND_Stream_Play(-1, stream), 0);
  sleepSeconds(0.2);  // the decoder runs far ahead meanwhile
  EXPECT_EQ(FSOUND_Stream_GetTime(stream), 0);
  for (const int ms : {100, 250, 1000, 2000}) {
    render(static_cast<int>(ms * kRate / 1000 - rendered));
    EXPECT_EQ(FSOUND_Stream_GetTime(stream), ms);
  }
}

// Loads `song` into a bare mixer and starts it there, as FMUSIC_PlaySong does; null,
// with the failure recorded, when it does not load.
tracksound::ModulePlayer *playInMixer(tracksound::Mixer &mixer, const char *song) {
  int error = 0;
  std::unique_ptr<tracksound::ModulePlayer> loaded = tracksound::loadModule(fixture(song).c_str(), error);
  if (loaded == nullptr) {
    ADD_FAILURE() << song << " did not load: " << error;
    return nullptr;
  }
  tracksound::MutexLock lock(mixer.state());
  tracksound::ModulePlayer *player = mixer.addModule(std::move(loaded));
  player->play();
  mixer.startModule(*player);
  return player;
}

// The mixer under a stand-in output that says its listener is `latency` frames
// behind what was mixed: up to the longest TRACKSOUND_LATENCY_MS allows, with rows
// of 20 ms in fast.xm, hundreds of rows are mixed ahead.
struct SongLatency {
  const char *song;
  std::int64_t latency;
};

void PrintTo(const SongLatency &s, std::ostream *os) { *os << s.song << " " << s.latency << " frames behind"; }

class StandInOutput : public ::testing::TestWithParam<SongLatency> {
 protected:
  // Plays the song to its end in blocks of 1000 frames, the listener `latency` frames behind,
  // and after each block calls `look(player, mixed, heard)`, which takes the mixer's lock.
  template <typename Look>
  void playBehind(const SongTruth &truth, Look &&look) {
    const std::int64_t latency = GetParam().latency;
    mixer_.setRate(kRate);
    tracksound::ModulePlayer *player = playInMixer(mixer_, GetParam().song);
    ASSERT_NE(player, nullptr);
    std::vector<float> block(2 * 1000);
    for (std::int64_t mixed = 1000; mixed < truth.frames() && !HasFatalFailure(); mixed += 1000) {
      mixer_.mixFloat(block.data(), 1000);
      mixer_.anchorHeard(mixed - latency, tracksound::HeardClock::Clock::now(), false, 0);
      look(*player, mixed, std::max<std::int64_t>(mixed - latency, 0));
    }
    tracksound::MutexLock lock(mixer_.state());
    mixer_.removeModule(player);
  }

  tracksound::Mixer mixer_;
};

TEST_P(StandInOutput, ReportsTheRowOfTheFrameItsListenerHears) {
  const SongTruth truth(fixture(GetParam().song), 0);
  playBehind(truth, [&](tracksound::ModulePlayer &player, std::int64_t mixed, std::int64_t heard) {
    tracksound::MutexLock lock(mixer_.state());
    ASSERT_EQ(mixer_.heardFrame(), heard);
    const std::int64_t at = mixer_.positionFrame();
    const Position reported{player.order(at), player.row(at)};
    ASSERT_TRUE(truth.allows(heard, reported)) << "mixed " << mixed << ", heard " << heard << ": " << reported;
  });
}

// Between the frame heard and the last one mixed, every frame's row is known ahead, to the frame.
TEST_P(StandInOutput, PositionAtAFrameMixedAheadIsTheRowDueThere) {
  const std::int64_t latency = GetParam().latency;
  const SongTruth truth(fixture(GetParam().song), 0);
  playBehind(truth, [&](tracksound::ModulePlayer &player, std::int64_t mixed, std::int64_t heard) {
    tracksound::MutexLock lock(mixer_.state());
    for (const std::int64_t ahead : {-700L, 0L, 1L, 333L, latency / 2, latency - 1, latency, latency + 5000}) {
      Position reported{-2, -2};
      tracksound::positionAt(mixer_, player, heard + ahead, reported.order, reported.row);
      // The frame's own row; past the mix, the row of the last frame mixed; before the
      // frame heard, the row heard now, as FMUSIC_GetRow reads it (of the frame before).
      const std::int64_t known = ahead < 0 ? std::max<std::int64_t>(heard - 1, 0) : std::min(heard + ahead, mixed - 1);
      ASSERT_EQ(reported, truth.at(known))
          << "mixed " << mixed << ", heard " << heard << ", asked for " << heard + ahead;
    }
  });
}

INSTANTIATE_TEST_SUITE_P(Latencies, StandInOutput,
                         ::testing::Values(SongLatency{"tempo_changes.xm", 0}, SongLatency{"tempo_changes.xm", 1000},
                                           SongLatency{"tempo_changes.xm", 2 * 1024 + 441},
                                           SongLatency{"tempo_changes.xm", 44100}, SongLatency{"fast.xm", 3 * 44100},
                                           SongLatency{"fast.xm", 5 * 44100}, SongLatency{"fast.xm", 10 * 44100}),
                         [](const auto &info) {
                           return std::string(info.param.song[0] == 'f' ? "Fast" : "TempoChanges") +
                                  std::to_string(info.param.latency);
                         });

// A stream under the same stand-in, at the device's rate and latency: ramp.wav (3 s at
// 44.1 kHz), its decoder waited for so that no frame is skipped.
struct StreamLatency {
  int rate;
  int latencyMs;
};

void PrintTo(const StreamLatency &s, std::ostream *os) { *os << s.rate << " Hz, " << s.latencyMs << " ms behind"; }

class StandInStreamOutput : public ::testing::TestWithParam<StreamLatency> {};

TEST_P(StandInStreamOutput, ReportsTheTimeItsListenerHears) {
  const int rate = GetParam().rate;
  const std::int64_t latency = static_cast<std::int64_t>(GetParam().latencyMs) * rate / 1000;
  tracksound::Mixer mixer;
  mixer.setRate(rate, tracksound::Mixer::Listener::OnDemand);
  int error = 0;
  std::unique_ptr<tracksound::Decoder> decoder = tracksound::openDecoder(fixture("ramp.wav").c_str(), error);
  ASSERT_NE(decoder, nullptr) << error;
  tracksound::StreamPlayer *stream = nullptr;
  {
    tracksound::MutexLock lock(mixer.state());
    stream = mixer.addStream(std::make_unique<tracksound::StreamPlayer>(std::move(decoder), true));
    stream->startPlaying(0);
  }
  constexpr double kLengthMs = 3000.0;
  const auto length = static_cast<std::int64_t>(kLengthMs / 1000 * rate);
  std::vector<float> block(2 * 1000);
  for (std::int64_t mixed = 1000; mixed < length + latency + 10000; mixed += 1000) {
    mixer.mixFloat(block.data(), 1000);
    mixer.anchorHeard(mixed - latency, tracksound::HeardClock::Clock::now(), false, 0);
    tracksound::MutexLock lock(mixer.state());
    const std::int64_t heard = std::max<std::int64_t>(mixed - latency, 0);
    ASSERT_EQ(mixer.heardFrame(), heard);
    const double heardMs = std::min(static_cast<double>(heard) * 1000 / rate, kLengthMs);
    const int reported = stream->timeMs(heard);
    ASSERT_LE(reported, heardMs) << "mixed " << mixed << ", heard " << heard << ": never early";
    // Behind by less than a millisecond and a file frame, both rounded down.
    ASSERT_GT(reported, heardMs - 1 - 1000.0 / kRate) << "mixed " << mixed << ", heard " << heard;
  }
  std::unique_ptr<tracksound::StreamPlayer> closed;
  tracksound::MutexLock lock(mixer.state());
  closed = mixer.removeStream(stream);
}

INSTANTIATE_TEST_SUITE_P(Latencies, StandInStreamOutput,
                         ::testing::Values(StreamLatency{44100, 2000}, StreamLatency{44100, 10000},
                                           StreamLatency{192000, 400}, StreamLatency{192000, 10000}),
                         [](const auto &info) {
                           return std::to_string(info.param.rate) + "Hz" + std::to_string(info.param.latencyMs) + "ms";
                         });

// A listener held at frame 0 by a clock that does not run, as the silent output's is while
// it mixes ahead: stopping or moving a song drops every note mixed after it, and with
// them their callbacks not yet run, those of the block being called back too.
struct ClockListener {
  tracksound::Mixer mixer;
  tracksound::ModulePlayer *player = nullptr;
  bool move = false;
  std::vector<int> called;
};

ClockListener *listener = nullptr;

void leaveOnFirstNote(FMUSIC_MODULE *, unsigned char instrument) {
  listener->called.push_back(instrument);
  if (listener->called.size() > 1) {
    return;
  }
  tracksound::MutexLock lock(listener->mixer.state());
  if (listener->move) {
    ASSERT_TRUE(listener->player->setOrder(0));
    listener->mixer.startModule(*listener->player);
  } else {
    listener->mixer.stopModule(*listener->player);
  }
}

class LeftFromACallback : public ::testing::TestWithParam<bool> {};

// callbacks.xm plays instrument 2 twice on row 14, on two channels: the first call leaves the
// row, so the second note is never heard. After a move to order 0 the row is heard anew.
TEST_P(LeftFromACallback, NotesMixedAheadAreNotCalledBack) {
  ClockListener state;
  state.move = GetParam();
  listener = &state;
  state.mixer.setRate(kRate, tracksound::Mixer::Listener::Clock);
  state.mixer.anchorHeard(0, tracksound::HeardClock::Clock::now(), false);
  int error = 0;
  std::unique_ptr<tracksound::ModulePlayer> loaded = tracksound::loadModule(fixture("callbacks.xm").c_str(), error);
  ASSERT_NE(loaded, nullptr) << error;
  {
    tracksound::MutexLock lock(state.mixer.state());
    state.player = state.mixer.addModule(std::move(loaded));
    state.player->setCallback(2, leaveOnFirstNote);
    state.player->play();
    state.mixer.startModule(*state.player);
  }
  std::vector<float> block(2 * 256);
  for (int i = 0; i < 16 * 1764 / 256; ++i) {
    state.mixer.mixFloat(block.data(), 256);
  }
  const std::vector<int> expected(state.move ? 3 : 1, 2);
  EXPECT_EQ(state.called, expected);
  tracksound::MutexLock lock(state.mixer.state());
  state.mixer.removeModule(state.player);
  listener = nullptr;
}

INSTANTIATE_TEST_SUITE_P(StopOrMove, LeftFromACallback, ::testing::Values(false, true),
                         [](const auto &info) { return std::string(info.param ? "Move" : "Stop"); });

// The spectrum is of what the listener hears: the 1024 samples ending at the
// heard frame, not the last ones mixed ahead of it.
TEST(HeardSpectrum, IsOfTheSamplesEndingAtTheFrameHeard) {
  tracksound::Mixer mixer;
  mixer.setRate(kRate);
  tracksound::ModulePlayer *player = playInMixer(mixer, "tempo.xm");
  ASSERT_NE(player, nullptr);
  // The song's first note sounds from its first frame on.
  constexpr int kMixed = 40000;
  std::vector<float> stereo(2 * kMixed);
  mixer.mixFloat(stereo.data(), kMixed);
  const auto loudest = [](const std::vector<float> &window) {
    std::vector<float> magnitudes(tracksound::kSpectrumBins);
    tracksound::computeSpectrum(window.data(), magnitudes.data());
    return *std::max_element(magnitudes.begin(), magnitudes.end());
  };
  std::vector<float> window(tracksound::kSpectrumWindow);
  for (const std::int64_t heard : {std::int64_t{0}, std::int64_t{600}, std::int64_t{10000}, std::int64_t{kMixed}}) {
    mixer.anchorHeard(heard, tracksound::HeardClock::Clock::now(), false, 0);
    {
      tracksound::MutexLock lock(mixer.state());
      mixer.copyHistory(window.data());
    }
    for (int i = 0; i < tracksound::kSpectrumWindow; ++i) {
      const std::int64_t frame = heard - tracksound::kSpectrumWindow + i;
      const float expected =
          frame < 0
              ? 0.0f
              : 0.5f * (stereo[2 * static_cast<std::size_t>(frame)] + stereo[2 * static_cast<std::size_t>(frame) + 1]);
      ASSERT_EQ(window[static_cast<std::size_t>(i)], expected) << "heard " << heard << ", sample " << i;
    }
    if (heard == 0) {
      EXPECT_EQ(loudest(window), 0.0f) << "the note mixed ahead is not heard yet";
    } else if (heard >= tracksound::kSpectrumWindow) {
      EXPECT_GT(loudest(window), 0.05f) << "the note heard shows";
    }
  }
  tracksound::MutexLock lock(mixer.state());
  mixer.removeModule(player);
}

// About three seconds of the mix are kept: a listener further behind (a user's latency of
// more) reads silence, never the newer frames that took the older ones' place.
TEST(HeardSpectrum, IsSilentForAListenerBehindAllThatIsKept) {
  tracksound::Mixer mixer;
  mixer.setRate(kRate);
  tracksound::ModulePlayer *player = playInMixer(mixer, "tempo.xm");
  ASSERT_NE(player, nullptr);
  constexpr std::int64_t kHeard = 10000;
  constexpr auto kMixed = static_cast<int>(kHeard + tracksound::kHistoryFrames + 20000);
  std::vector<float> stereo(2 * static_cast<std::size_t>(kMixed));
  mixer.mixFloat(stereo.data(), kMixed);
  // What now sits where the listener's window would wrap to is sound.
  float wrappedLoudest = 0.0f;
  for (std::int64_t f = kHeard + static_cast<std::int64_t>(tracksound::kHistoryFrames) - tracksound::kSpectrumWindow;
       f < kHeard + static_cast<std::int64_t>(tracksound::kHistoryFrames); ++f) {
    wrappedLoudest = std::max(wrappedLoudest, std::fabs(stereo[2 * static_cast<std::size_t>(f)]));
  }
  ASSERT_GT(wrappedLoudest, 0.01f);
  mixer.anchorHeard(kHeard, tracksound::HeardClock::Clock::now(), false, 0);
  std::vector<float> window(tracksound::kSpectrumWindow, 1.0f);
  {
    tracksound::MutexLock lock(mixer.state());
    mixer.copyHistory(window.data());
  }
  EXPECT_EQ(*std::max_element(window.begin(), window.end()), 0.0f);
  EXPECT_EQ(*std::min_element(window.begin(), window.end()), 0.0f);
  tracksound::MutexLock lock(mixer.state());
  mixer.removeModule(player);
}

TEST(HeardClock, RunsWithTheClockButNeverPastTheMixNorBackwards) {
  using Clock = tracksound::HeardClock::Clock;
  tracksound::HeardClock clock;
  clock.mixed(kRate);
  const Clock::time_point start = Clock::now();
  clock.anchor(0, start - std::chrono::milliseconds(250), true, kRate);
  const std::int64_t quarter = clock.heardFrame(kRate);
  EXPECT_GE(quarter, kRate / 4);
  EXPECT_LT(quarter, kRate / 4 + static_cast<std::int64_t>(secondsSince(start) * kRate) + 1);
  clock.anchor(0, start - std::chrono::seconds(5), true, 2 * kRate);
  EXPECT_EQ(clock.heardFrame(kRate), kRate) << "not past what was mixed";
  clock.anchor(kRate, Clock::now(), false, 0);
  clock.mixed(kRate);
  clock.anchor(kRate + 10, start - std::chrono::seconds(5), true, 100);
  EXPECT_EQ(clock.heardFrame(kRate), kRate + 110) << "not further ahead of its anchor than allowed";
  clock.anchor(100, Clock::now(), false, 0);
  EXPECT_EQ(clock.heardFrame(kRate), kRate + 110) << "not backwards";
}

// The silent output's listener is its clock: each row changes when it is due.
// The clock is read on both sides of each look, so a pause of this thread cannot fail it.
TEST_F(SilentLibrary, RowsChangeWithinAMillisecondOfTheirTime) {
  const SongTruth truth(fixture("tempo.xm"), 0);
  FMUSIC_MODULE *mod = loadSong("tempo.xm");
  const auto start = Clock::now();
  ASSERT_TRUE(FMUSIC_PlaySong(mod));
  const double played = secondsSince(start);
  const double tolerance = 0.001;
  const auto due = [&](const Position &p) {
    for (std::size_t i = 0; i < truth.rows(); ++i) {
      if (truth.at(truth.start(i)) == p) {
        return static_cast<double>(truth.start(i)) / kRate;
      }
    }
    return 1e9;
  };
  int looks = 0;
  while (secondsSince(start) < 1.5) {
    const double before = secondsSince(start);
    const Position p{FMUSIC_GetOrder(mod), FMUSIC_GetRow(mod)};
    const double after = secondsSince(start);
    ASSERT_LE(due(p), after + tolerance) << p << " reported before its time";
    const Position next = p.row + 1 < 16 ? Position{p.order, p.row + 1} : Position{p.order + 1, 0};
    ASSERT_GT(due(next) + played, before - tolerance) << p << " still reported after " << next << " was due";
    ++looks;
  }
  EXPECT_GT(looks, 100);
}

}  // namespace
}  // namespace tracksound_test
