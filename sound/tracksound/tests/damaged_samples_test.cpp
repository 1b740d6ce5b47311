// Float audio files may hold samples that are not numbers, or infinite: played, they must
// not poison the mix, whose spectrum would then read NaN in every bin.
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <limits>
#include <string>
#include <vector>

#include <unistd.h>

#include "test_support.h"

namespace tracksound_test {
namespace {

struct BadSamples {
  const char *name;
  float value;
};

// A mono 32-bit float WAV of a quiet sine in which every 7th sample is `bad`.
std::string writeFloatWav(const std::string &path, float bad) {
  std::vector<float> samples(kRate);
  for (std::size_t i = 0; i < samples.size(); ++i)
    samples[i] = i % 7 == 0 ? bad : 0.25f * static_cast<float>(std::sin(2 * M_PI * 441.0 * static_cast<double>(i) / kRate));
  const auto dataBytes = static_cast<std::uint32_t>(samples.size() * sizeof(float));
  std::FILE *f = std::fopen(path.c_str(), "wb");
  if (f == nullptr) return "";
  const auto u32 = [&](std::uint32_t v) { std::fwrite(&v, 4, 1, f); };
  const auto u16 = [&](std::uint16_t v) { std::fwrite(&v, 2, 1, f); };
  std::fwrite("RIFF", 1, 4, f);
  u32(36 + dataBytes);
  std::fwrite("WAVEfmt ", 1, 8, f);
  u32(16);
  u16(3);  // IEEE float
  u16(1);
  u32(kRate);
  u32(kRate * 4);
  u16(4);
  u16(32);
  std::fwrite("data", 1, 4, f);
  u32(dataBytes);
  std::fwrite(samples.data(), sizeof(float), samples.size(), f);
  std::fclose(f);
  return path;
}

class DamagedFloatSamples : public SilentLibrary, public testing::WithParamInterface<BadSamples> {};

TEST_P(DamagedFloatSamples, LeaveTheSpectrumFinite) {
  const std::string path = writeFloatWav(
      testing::TempDir() + "tracksound-" + GetParam().name + "-" + std::to_string(getpid()) + ".wav", GetParam().value);
  ASSERT_FALSE(path.empty());
  ASSERT_TRUE(FSOUND_DSP_SetActive(FSOUND_DSP_GetFFTUnit(), 1));
  FSOUND_STREAM *stream = FSOUND_Stream_Open(path.c_str(), FSOUND_NORMAL, 0, 0);
  ASSERT_NE(stream, nullptr);
  ASSERT_GE(FSOUND_Stream_Play(-1, stream), 0);
  // Read while a full spectrum window of the file has been mixed.
  int spectraRead = 0;
  ASSERT_TRUE(waitFor([&] {
    if (FSOUND_Stream_GetTime(stream) < 100) return false;
    const float *bins = FSOUND_DSP_GetSpectrum();
    int bad = 0;
    for (int b = 0; b < FSOUND_SPECTRUM_BINS; ++b) bad += !std::isfinite(bins[b]);
    EXPECT_EQ(bad, 0) << "bins that are not numbers, bin 0 reads " << bins[0];
    return ++spectraRead >= 10;
  }, 10.0));
  FSOUND_Stream_Close(stream);
  std::remove(path.c_str());
}

INSTANTIATE_TEST_SUITE_P(Values, DamagedFloatSamples,
                         testing::Values(BadSamples{"nan", std::numeric_limits<float>::quiet_NaN()},
                                         BadSamples{"infinity", std::numeric_limits<float>::infinity()}),
                         [](const auto &info) { return std::string(info.param.name); });

}  // namespace
}  // namespace tracksound_test
