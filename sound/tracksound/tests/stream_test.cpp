// SPDX-License-Identifier: MIT
// Streams in every format on the silent output: lengths, time, seeking, channels.
#include "test_support.h"

#include <string>

namespace tracksound_test {
namespace {

// Plays one tone from four encodings and checks stream time against the steady clock, along with
// seeking, stopping and the handing out of channels. StreamFormats opens a fresh stream in each
// format once SilentLibrary has started the library; the other fixture tests open their own, and
// RunOut starts the library itself to get just two channels. kToneMs is the length and end
// position the formats share: 110295 frames at 44100 a second are 2501.02 ms, cut to 2501. Checks
// on a playing stream allow a margin, since its time moves on between calls.
const int kToneMs = static_cast<int>(kToneFrames * 1000 / kRate);  // 2501: one frame less gives 2500

class StreamFormats : public SilentLibrary, public ::testing::WithParamInterface<std::string> {
 protected:
  // The base set-up goes first, so the library is running when the stream is opened.
  void SetUp() override {
    SilentLibrary::SetUp();
    stream = openStream(GetParam());
    ASSERT_NE(stream, nullptr);
  }
  FSOUND_STREAM *stream = nullptr;
};

TEST_P(StreamFormats, LengthIsExact) {
  EXPECT_EQ(FSOUND_Stream_GetLengthMs(stream), kToneMs);
  // Leaves out FSOUND_ACCURATETIME, which openStream passes by default.
  FSOUND_STREAM *mono = FSOUND_Stream_Open(fixture(GetParam()).c_str(), FSOUND_MONO, 0, 0);
  EXPECT_EQ(FSOUND_Stream_GetLengthMs(mono), kToneMs) << "without the exact-time bit too";
}

TEST_P(StreamFormats, TimeAdvancesInRealTime) {
  EXPECT_EQ(FSOUND_Stream_GetTime(stream), 0);
  ASSERT_GE(FSOUND_Stream_Play(-1, stream), 0);
  const auto start = Clock::now();
  int previous = 0;
  while (secondsSince(start) < 1.0) {
    // The clock is read on both sides of the call, so a delay of this thread cannot fail the test:
    // if the call spans 400 to 600 ms, anything from 250 to 750 passes.
    const double before = secondsSince(start);
    const int ms = FSOUND_Stream_GetTime(stream);
    const double after = secondsSince(start);
    EXPECT_GE(ms, before * 1000.0 - 150.0);
    EXPECT_LE(ms, after * 1000.0 + 150.0);
    EXPECT_GE(ms, previous);
    previous = ms;
    sleepSeconds(0.05);
  }
}

TEST_P(StreamFormats, SeekReadsBackAndPlaysOnFromThere) {
  // Jumps both ways and to both ends. The read-back must be exact: 7 ms is 308.7 frames, and a
  // position cut to 308 frames and then to whole milliseconds would read 6.
  for (int ms : {1234, 0, 2001, kToneMs, 7}) {
    ASSERT_TRUE(FSOUND_Stream_SetTime(stream, ms)) << ms;
    EXPECT_EQ(FSOUND_Stream_GetTime(stream), ms);
  }
  ASSERT_TRUE(FSOUND_Stream_SetTime(stream, 1000));
  ASSERT_GE(FSOUND_Stream_Play(-1, stream), 0);
  const auto start = Clock::now();
  sleepSeconds(0.3);
  EXPECT_NEAR(FSOUND_Stream_GetTime(stream), 1000 + secondsSince(start) * 1000.0, 150.0);
  ASSERT_TRUE(FSOUND_Stream_SetTime(stream, 500)) << "while playing";
  // Playback had reached about 1300 ms, so a time from before the seek fails; 20 ms are left for
  // playing on.
  EXPECT_LE(FSOUND_Stream_GetTime(stream), 520);
}

TEST_P(StreamFormats, PlaysToTheEndAndFreesItsChannel) {
  // Leaves only the last 150 ms to play.
  ASSERT_TRUE(FSOUND_Stream_SetTime(stream, kToneMs - 150));
  ASSERT_EQ(FSOUND_Stream_Play(-1, stream), 0);
  ASSERT_TRUE(waitFor([&] { return FSOUND_Stream_GetTime(stream) == kToneMs; }, 5.0)) << FSOUND_Stream_GetTime(stream);
  sleepSeconds(0.1);
  EXPECT_EQ(FSOUND_Stream_GetTime(stream), kToneMs) << "stays at the end";
  FSOUND_STREAM *other = openStream("tone.wav");
  EXPECT_EQ(FSOUND_Stream_Play(-1, other), 0) << "the ended stream's channel is free";
  // The other stream now holds channel 0, so this one gets 1. Its time must then fall below 1000,
  // which tells a new start from staying at 2501.
  EXPECT_EQ(FSOUND_Stream_Play(-1, stream), 1) << "and playing again starts over";
  EXPECT_TRUE(waitFor([&] { return FSOUND_Stream_GetTime(stream) > 50; }, 5.0));
  EXPECT_LT(FSOUND_Stream_GetTime(stream), 1000);
}

// Moved to its end, a stream starts over when played, however soon after the move.
TEST_P(StreamFormats, PlayedAfterASeekToTheEndStartsOver) {
  // The pauses let the seek be at different stages when play is called, from just requested to
  // long settled.
  for (double wait : {0.0, 0.05, 0.3}) {
    ASSERT_TRUE(FSOUND_Stream_SetTime(stream, kToneMs));
    sleepSeconds(wait);
    ASSERT_GE(FSOUND_Stream_Play(-1, stream), 0);
    EXPECT_TRUE(waitFor([&] { return FSOUND_Stream_GetTime(stream) > 50; }, 5.0)) << "played " << wait << " s after";
    EXPECT_LT(FSOUND_Stream_GetTime(stream), 1000) << "played " << wait << " s after";
    ASSERT_TRUE(FSOUND_Stream_Stop(stream));
  }
}

INSTANTIATE_TEST_SUITE_P(Tracksound, StreamFormats, ::testing::Values("tone.wav", "tone.flac", "tone.ogg", "tone.mp3"),
                         [](const auto &info) { return info.param.substr(info.param.find('.') + 1); });

TEST_F(SilentLibrary, StreamAtAnotherRateKeepsItsOwnTime) {
  FSOUND_STREAM *stream = openStream("tone32k.wav");
  ASSERT_NE(stream, nullptr);
  // At another rate the same duration need not fall on a whole frame, hence the 1 ms.
  EXPECT_NEAR(FSOUND_Stream_GetLengthMs(stream), kToneMs, 1);
  ASSERT_GE(FSOUND_Stream_Play(-1, stream), 0);
  const auto start = Clock::now();
  sleepSeconds(0.5);
  // Were 32 kHz frames used up at 44100 a second, half a second would read as about 689 ms,
  // outside the margin.
  EXPECT_NEAR(FSOUND_Stream_GetTime(stream), secondsSince(start) * 1000.0, 150.0);
}

TEST_F(SilentLibrary, StopHoldsThePositionAndPlayResumes) {
  FSOUND_STREAM *stream = openStream("tone.flac");
  ASSERT_GE(FSOUND_Stream_Play(-1, stream), 0);
  ASSERT_TRUE(waitFor([&] { return FSOUND_Stream_GetTime(stream) >= 200; }, 5.0));
  ASSERT_TRUE(FSOUND_Stream_Stop(stream));
  const int stopped = FSOUND_Stream_GetTime(stream);
  sleepSeconds(0.2);
  EXPECT_EQ(FSOUND_Stream_GetTime(stream), stopped);
  ASSERT_GE(FSOUND_Stream_Play(-1, stream), 0);
  ASSERT_TRUE(waitFor([&] { return FSOUND_Stream_GetTime(stream) > stopped + 100; }, 5.0));
  EXPECT_LT(FSOUND_Stream_GetTime(stream), stopped + 1000);
}

TEST_F(SilentLibrary, StreamsShareTheChannels) {
  FSOUND_STREAM *a = openStream("tone.wav");
  FSOUND_STREAM *b = openStream("tone.ogg");
  EXPECT_EQ(FSOUND_Stream_Play(-1, a), 0);
  EXPECT_EQ(FSOUND_Stream_Play(-1, b), 1);
  EXPECT_EQ(FSOUND_Stream_Play(-1, a), 0) << "playing again keeps the channel";
  // Stream b leaves channel 1 for 0 and pushes a out, so a finds 1 free when it is played again
  // below.
  EXPECT_EQ(FSOUND_Stream_Play(0, b), 0) << "a named channel is taken over";
  sleepSeconds(0.2);
  EXPECT_EQ(FSOUND_Stream_Play(-1, a), 1) << "the stream that lost it plays elsewhere";
}

TEST(Channels, RunOut) {
  ASSERT_TRUE(FSOUND_SetOutput(FSOUND_OUTPUT_NOSOUND));
  // Two channels, so that the third stream finds none.
  ASSERT_TRUE(FSOUND_Init(kRate, 2, 0));
  FSOUND_STREAM *streams[3];
  for (auto &s : streams) {
    s = FSOUND_Stream_Open(fixture("tone.wav").c_str(), FSOUND_NORMAL, 0, 0);
  }
  EXPECT_EQ(FSOUND_Stream_Play(-1, streams[0]), 0);
  EXPECT_EQ(FSOUND_Stream_Play(-1, streams[1]), 1);
  EXPECT_EQ(FSOUND_Stream_Play(-1, streams[2]), -1);
  EXPECT_EQ(FSOUND_GetError(), FSOUND_ERR_CHANNEL_ALLOC);
  // Stopping is enough to give channel 0 back; the stream need not be closed.
  ASSERT_TRUE(FSOUND_Stream_Stop(streams[0]));
  EXPECT_EQ(FSOUND_Stream_Play(-1, streams[2]), 0);
  FSOUND_Close();
}

TEST_F(SilentLibrary, CloseWhilePlaying) {
  FSOUND_STREAM *stream = openStream("tone.mp3");
  ASSERT_GE(FSOUND_Stream_Play(-1, stream), 0);
  sleepSeconds(0.1);
  EXPECT_TRUE(FSOUND_Stream_Close(stream));
  // A closed stream's handle must be recognised and answered with -1.
  EXPECT_EQ(FSOUND_Stream_GetTime(stream), -1);
}

// Many seeks in a burst while the worker decodes: each lands, none is lost or stale.
TEST_F(SilentLibrary, SeekBurstsLandOnTheLastRequest) {
  FSOUND_STREAM *stream = openStream("tone.ogg");
  ASSERT_GE(FSOUND_Stream_Play(-1, stream), 0);
  for (int i = 0; i < 200; ++i) {
    // The targets climb by 37 ms and wrap below 2000: i = 54 asks for 1998 and i = 55 for 35, so
    // the burst seeks backwards too.
    ASSERT_TRUE(FSOUND_Stream_SetTime(stream, (i * 37) % 2000));
  }
  ASSERT_TRUE(FSOUND_Stream_SetTime(stream, 1500));
  ASSERT_TRUE(waitFor([&] { return FSOUND_Stream_GetTime(stream) > 1550; }, 5.0));
  EXPECT_LT(FSOUND_Stream_GetTime(stream), 2200);
}

}  // namespace
}  // namespace tracksound_test
