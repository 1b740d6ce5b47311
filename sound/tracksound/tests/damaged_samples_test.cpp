// SPDX-License-Identifier: MIT
// Odd audio files written by the tests themselves: float samples that are not numbers or are
// infinite, and a header whose rate makes the stream longer than a millisecond int reaches.
#include "test_support.h"

#include <unistd.h>

#include <cmath>
#include <cstdint>
#include <cstdio>
#include <limits>
#include <string>
#include <vector>

namespace tracksound_test {
namespace {

struct BadSamples {
  const char *name;
  float value;
};

// A WAV file of one channel holding `data` as it stands.
std::string writeWav(const std::string &path, std::uint16_t format, std::uint32_t rate, std::uint16_t bits,
                     const void *data, std::uint32_t dataBytes) {
  std::FILE *f = std::fopen(path.c_str(), "wb");
  if (f == nullptr) {
    return "";
  }
  const auto u32 = [&](std::uint32_t v) { std::fwrite(&v, 4, 1, f); };
  const auto u16 = [&](std::uint16_t v) { std::fwrite(&v, 2, 1, f); };
  std::fwrite("RIFF", 1, 4, f);
  u32(36 + dataBytes);
  std::fwrite("WAVEfmt ", 1, 8, f);
  u32(16);
  u16(format);
  u16(1);
  u32(rate);
  u32(rate * bits / 8);
  u16(static_cast<std::uint16_t>(bits / 8));
  u16(bits);
  std::fwrite("data", 1, 4, f);
  u32(dataBytes);
  std::fwrite(data, 1, dataBytes, f);
  const bool written = std::fclose(f) == 0;
  return written ? path : "";
}

std::string tempPath(const std::string &name) {
  return testing::TempDir() + "tracksound-" + name + "-" + std::to_string(getpid()) + ".wav";
}

// A quiet sine in which every 7th sample is `bad`, as 32-bit floats.
std::string writeFloatWav(const std::string &path, float bad) {
  std::vector<float> samples(kRate);
  for (std::size_t i = 0; i < samples.size(); ++i) {
    samples[i] =
        i % 7 == 0 ? bad : 0.25f * static_cast<float>(std::sin(2 * M_PI * 441.0 * static_cast<double>(i) / kRate));
  }
  constexpr std::uint16_t kIeeeFloat = 3;
  return writeWav(path, kIeeeFloat, kRate, 32, samples.data(),
                  static_cast<std::uint32_t>(samples.size() * sizeof(float)));
}

class DamagedFloatSamples : public SilentLibrary, public testing::WithParamInterface<BadSamples> {};

TEST_P(DamagedFloatSamples, LeaveTheSpectrumFinite) {
  const std::string path = writeFloatWav(tempPath(GetParam().name), GetParam().value);
  ASSERT_FALSE(path.empty());
  ASSERT_TRUE(FSOUND_DSP_SetActive(FSOUND_DSP_GetFFTUnit(), 1));
  FSOUND_STREAM *stream = FSOUND_Stream_Open(path.c_str(), FSOUND_NORMAL, 0, 0);
  ASSERT_NE(stream, nullptr);
  ASSERT_GE(FSOUND_Stream_Play(-1, stream), 0);
  // Read while a full spectrum window of the file has been mixed.
  int spectraRead = 0;
  ASSERT_TRUE(waitFor(
      [&] {
        if (FSOUND_Stream_GetTime(stream) < 100) return false;
        const float *bins = FSOUND_DSP_GetSpectrum();
        int bad = 0;
        for (int b = 0; b < FSOUND_SPECTRUM_BINS; ++b) {
          bad += !std::isfinite(bins[b]);
        }
        EXPECT_EQ(bad, 0) << "bins that are not numbers, bin 0 reads " << bins[0];
        return ++spectraRead >= 10;
      },
      10.0));
  FSOUND_Stream_Close(stream);
  std::remove(path.c_str());
}

INSTANTIATE_TEST_SUITE_P(Values, DamagedFloatSamples,
                         testing::Values(BadSamples{"nan", std::numeric_limits<float>::quiet_NaN()},
                                         BadSamples{"infinity", std::numeric_limits<float>::infinity()}),
                         [](const auto &info) { return std::string(info.param.name); });

// At 1 Hz, 2.2 million frames last 25 days: more milliseconds than an int holds. Times read
// the largest int instead of wrapping to negative values, and seeking still works.
class LongStream : public SilentLibrary {};

TEST_F(LongStream, TimesBeyondTheIntRangeReadTheLargestInt) {
  const std::vector<std::uint8_t> silence(2'200'000, 128);
  constexpr std::uint16_t kPcm = 1;
  const std::string path =
      writeWav(tempPath("one-hertz"), kPcm, 1, 8, silence.data(), static_cast<std::uint32_t>(silence.size()));
  ASSERT_FALSE(path.empty());
  FSOUND_STREAM *stream = FSOUND_Stream_Open(path.c_str(), FSOUND_NORMAL, 0, 0);
  ASSERT_NE(stream, nullptr) << FSOUND_GetError();
  EXPECT_EQ(FSOUND_Stream_GetLengthMs(stream), std::numeric_limits<int>::max());
  EXPECT_TRUE(FSOUND_Stream_SetTime(stream, 1'000'000'000));
  EXPECT_EQ(FSOUND_Stream_GetTime(stream), 1'000'000'000);
  EXPECT_TRUE(FSOUND_Stream_SetTime(stream, std::numeric_limits<int>::max()));
  EXPECT_EQ(FSOUND_Stream_GetTime(stream), std::numeric_limits<int>::max());
  FSOUND_Stream_Close(stream);
  std::remove(path.c_str());
}

}  // namespace
}  // namespace tracksound_test
