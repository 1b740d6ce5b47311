// SPDX-License-Identifier: MIT
// The mix's spectrum: when it is there, and its scale.
#include "test_support.h"

#include <algorithm>

namespace tracksound_test {
namespace {

// Reads the spectrum as the FFT unit is switched on and off, with a known sine playing, and with a
// song whose volume drops to zero. The first test starts and closes the library itself, since it
// also looks before init and after close; the others get a started library from SilentLibrary.
// Those switch the FFT unit on before they play, because a fresh start leaves it off and the
// spectrum pointer null.
TEST(Spectrum, NullUntilInitialisedAndActivated) {
  EXPECT_EQ(FSOUND_DSP_GetSpectrum(), nullptr);
  ASSERT_TRUE(FSOUND_SetOutput(FSOUND_OUTPUT_NOSOUND));
  ASSERT_TRUE(FSOUND_Init(kRate, 32, 0));
  EXPECT_EQ(FSOUND_DSP_GetSpectrum(), nullptr) << "the unit starts off";
  FSOUND_DSPUNIT *unit = FSOUND_DSP_GetFFTUnit();
  ASSERT_NE(unit, nullptr);
  EXPECT_EQ(FSOUND_DSP_GetFFTUnit(), unit) << "one unit";
  ASSERT_TRUE(FSOUND_DSP_SetActive(unit, 1));
  const float *silence = FSOUND_DSP_GetSpectrum();
  ASSERT_NE(silence, nullptr);
  EXPECT_EQ(*std::max_element(silence, silence + FSOUND_SPECTRUM_BINS), 0.0f) << "nothing plays";
  ASSERT_TRUE(FSOUND_DSP_SetActive(unit, 0));
  EXPECT_EQ(FSOUND_DSP_GetSpectrum(), nullptr);
  // Switched on again so that the null after FSOUND_Close comes from closing, and the null after
  // the next init shows that the setting was not carried over.
  ASSERT_TRUE(FSOUND_DSP_SetActive(unit, 1));
  FSOUND_Close();
  EXPECT_EQ(FSOUND_DSP_GetSpectrum(), nullptr) << "closed";
  ASSERT_TRUE(FSOUND_Init(kRate, 32, 0));
  EXPECT_EQ(FSOUND_DSP_GetSpectrum(), nullptr) << "a new start starts with the unit off";
  FSOUND_Close();
}

// tone.* is a full-scale sine centred on bin 40; the lossy formats blur it a little.
struct Tone {
  std::string file;
  float tolerance;  // the lossy encoders shave a few per cent off a full-scale sine
};

// GoogleTest finds this by argument-dependent lookup and names the file in a failure, not the
// struct's raw bytes.
void PrintTo(const Tone &t, std::ostream *os) { *os << t.file; }

class SineSpectrum : public SilentLibrary, public ::testing::WithParamInterface<Tone> {};

TEST_P(SineSpectrum, PeaksInItsBinAtFullScale) {
  ASSERT_TRUE(FSOUND_DSP_SetActive(FSOUND_DSP_GetFFTUnit(), 1));
  FSOUND_STREAM *stream = openStream(GetParam().file);
  ASSERT_GE(FSOUND_Stream_Play(-1, stream), 0);
  // Lets the tone run a while, so the start from silence is no longer in the frames analysed.
  ASSERT_TRUE(waitFor([&] { return FSOUND_Stream_GetTime(stream) > 300; }, 5.0));
  const float *bins = FSOUND_DSP_GetSpectrum();
  ASSERT_NE(bins, nullptr);
  EXPECT_EQ(std::max_element(bins, bins + FSOUND_SPECTRUM_BINS) - bins, kToneBin);
  const float tolerance = GetParam().tolerance;
  EXPECT_NEAR(bins[kToneBin], 1.0f, tolerance);
  EXPECT_NEAR(bins[kToneBin - 1], 0.5f, tolerance) << "the Hann window's neighbours";
  EXPECT_NEAR(bins[kToneBin + 1], 0.5f, tolerance);
  float elsewhere = 0.0f;
  for (int k = 0; k < FSOUND_SPECTRUM_BINS; ++k) {
    // Leaves out bins 38 to 42, the peak and two on either side, where the window and the lossy
    // encoders spread the tone.
    if (k < kToneBin - 2 || k > kToneBin + 2) {
      elsewhere = std::max(elsewhere, bins[k]);
    }
  }
  EXPECT_LT(elsewhere, 0.01f);
}

// The suffix is the part after the dot, "flac" for tone.flac, as test names may not contain dots.
INSTANTIATE_TEST_SUITE_P(Tracksound, SineSpectrum,
                         ::testing::Values(Tone{"tone.wav", 0.01f}, Tone{"tone.flac", 0.01f}, Tone{"tone.ogg", 0.08f},
                                           Tone{"tone.mp3", 0.08f}),
                         [](const auto &info) { return info.param.file.substr(info.param.file.find('.') + 1); });

TEST_F(SilentLibrary, SpectrumFollowsTheMusic) {
  ASSERT_TRUE(FSOUND_DSP_SetActive(FSOUND_DSP_GetFFTUnit(), 1));
  FMUSIC_MODULE *mod = loadSong("steady.xm");
  // Looping keeps the song from ending, so the silence below can only come from the volume.
  ASSERT_TRUE(FMUSIC_SetLooping(mod, 1));
  ASSERT_TRUE(FMUSIC_PlaySong(mod));
  sleepSeconds(0.3);
  const float *bins = FSOUND_DSP_GetSpectrum();
  ASSERT_NE(bins, nullptr);
  const float loud = *std::max_element(bins, bins + FSOUND_SPECTRUM_BINS);
  EXPECT_GT(loud, 0.01f);
  ASSERT_TRUE(FMUSIC_SetMasterVolume(mod, 0));
  // Time for sound mixed at the old volume to leave the analysed frames.
  sleepSeconds(0.2);
  bins = FSOUND_DSP_GetSpectrum();
  EXPECT_EQ(*std::max_element(bins, bins + FSOUND_SPECTRUM_BINS), 0.0f) << "volume 0 is silence";
}

}  // namespace
}  // namespace tracksound_test
