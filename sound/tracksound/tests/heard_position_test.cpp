// The position heard, against the song itself: libopenmpt read one frame at a
// time tells exactly on which frame each row starts.
#include "mixer.h"
#include "module_loader.h"
#include "module_player.h"
#include "spectrum.h"
#include "test_support.h"

#include <libopenmpt/libopenmpt.hpp>

#include <fstream>
#include <random>
#include <vector>

namespace tracksound_test {
namespace {

// Rows are placed on the frame they start on, never before: the position reported
// is the row of the last frame heard.
constexpr std::int64_t kRowLateness = 0;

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
    if (startOrder > 0) song.set_position_order_row(startOrder, 0);
    float frame[2];
    for (std::int64_t f = 0; song.read_interleaved_stereo(kRate, 1, frame) == 1; ++f) {
      const Position p{song.get_current_order(), song.get_current_row()};
      // Once the song is over, the position reads as back at the start (these songs never go back).
      if (!starts_.empty() && !(starts_.back().second == p) &&
          (p.order < starts_.back().second.order || p == Position{0, 0}))
        break;
      if (starts_.empty() || !(starts_.back().second == p)) starts_.emplace_back(f, p);
    }
    length_ = starts_.empty() ? 0 : frames();
  }
  std::int64_t frames() const { return length_ ? length_ : starts_.back().first + 1; }
  std::size_t rows() const { return starts_.size(); }
  std::int64_t start(std::size_t i) const { return starts_[i].first; }
  // The row playing at frame `f`.
  Position at(std::int64_t f) const {
    Position p = starts_.front().second;
    for (const auto &[frame, position] : starts_)
      if (frame <= f) p = position;
    return p;
  }
  // What may be reported once `heard` frames have been heard: the row of the
  // last frame heard, or the one before it while the new one is under kRowLateness old.
  bool allows(std::int64_t heard, const Position &reported) const {
    const std::int64_t last = std::max<std::int64_t>(heard - 1, 0);
    return reported == at(last) || reported == at(std::max<std::int64_t>(last - kRowLateness, 0));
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
    if (start > rendered) render(static_cast<int>(start - rendered));
    const Position before = positionOf(mod);  // all but the row's first frame heard
    render(static_cast<int>(kRowLateness + 1));
    EXPECT_EQ(before, truth.at(start - 1)) << "row " << i << " is not reported early";
    EXPECT_EQ(positionOf(mod), truth.at(start)) << "row " << i << " is reported within " << kRowLateness << " frames";
  }
}

INSTANTIATE_TEST_SUITE_P(Songs, HeardRows, ::testing::Values("tempo.xm", "callbacks.xm", "tempo_changes.xm"),
                         [](const auto &info) {
                           std::string name = info.param;
                           return name.substr(0, name.find('.')) == "tempo_changes" ? std::string("TempoChanges")
                                  : name[0] == 't'                                  ? std::string("Tempo")
                                                                                    : std::string("Callbacks");
                         });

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

// The mixer under a stand-in output that says its listener is `latency` frames
// behind what was mixed.
class StandInOutput : public ::testing::TestWithParam<std::int64_t> {};

TEST_P(StandInOutput, ReportsTheRowOfTheFrameItsListenerHears) {
  const std::int64_t latency = GetParam();
  const SongTruth truth(fixture("tempo_changes.xm"), 0);
  tracksound::Mixer mixer;
  mixer.setRate(kRate);
  int error = 0;
  std::unique_ptr<tracksound::ModulePlayer> loaded = tracksound::loadModule(fixture("tempo_changes.xm").c_str(), error);
  ASSERT_NE(loaded, nullptr) << error;
  tracksound::ModulePlayer *player = nullptr;
  {
    std::lock_guard<std::mutex> lock(mixer.mutex());
    player = mixer.addModule(std::move(loaded));
    player->play();
    mixer.startModule(*player);
  }
  std::vector<float> block(2 * 1000);
  for (std::int64_t mixed = 1000; mixed < truth.frames(); mixed += 1000) {
    mixer.mixFloat(block.data(), 1000);
    mixer.anchorHeard(mixed - latency, tracksound::HeardClock::Clock::now(), false, 0);
    std::lock_guard<std::mutex> lock(mixer.mutex());
    const std::int64_t heard = std::max<std::int64_t>(mixed - latency, 0);
    ASSERT_EQ(mixer.heardFrame(), heard);
    const std::int64_t at = mixer.positionFrame();
    const Position reported{player->order(at), player->row(at)};
    ASSERT_TRUE(truth.allows(heard, reported)) << "mixed " << mixed << ", heard " << heard << ": " << reported;
  }
  std::unique_lock<std::mutex> lock(mixer.mutex());
  mixer.removeModule(player, lock);
}

INSTANTIATE_TEST_SUITE_P(Latencies, StandInOutput, ::testing::Values(0, 1000, 2 * 1024 + 441, 44100));

// The spectrum is of what the listener hears: the 1024 samples ending at the
// heard frame, not the last ones mixed ahead of it.
TEST(HeardSpectrum, IsOfTheSamplesEndingAtTheFrameHeard) {
  tracksound::Mixer mixer;
  mixer.setRate(kRate);
  int error = 0;
  std::unique_ptr<tracksound::ModulePlayer> loaded = tracksound::loadModule(fixture("tempo.xm").c_str(), error);
  ASSERT_NE(loaded, nullptr) << error;
  tracksound::ModulePlayer *player = nullptr;
  {
    std::lock_guard<std::mutex> lock(mixer.mutex());
    player = mixer.addModule(std::move(loaded));
    player->play();
    mixer.startModule(*player);
  }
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
      std::lock_guard<std::mutex> lock(mixer.mutex());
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
  std::unique_lock<std::mutex> lock(mixer.mutex());
  mixer.removeModule(player, lock);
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
    for (std::size_t i = 0; i < truth.rows(); ++i)
      if (truth.at(truth.start(i)) == p) return static_cast<double>(truth.start(i)) / kRate;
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
