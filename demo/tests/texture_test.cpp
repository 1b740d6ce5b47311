// SPDX-License-Identifier: MIT
// The loader's pure parts and its pixel conversion on decoded surfaces, without a display.
#include "image_file.h"
#include "keyed_texels.h"
#include "padded_source.h"
#include "picture_fixtures.h"
#include "texture_size.h"

#include <SDL.h>
#include <SDL_image.h>
#include <gtest/gtest.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <climits>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <memory>
#include <string>
#include <vector>

namespace {

struct PowerCase {
  int32_t x;
  bool expected;
};

class PowerOfTwo : public testing::TestWithParam<PowerCase> {};

TEST_P(PowerOfTwo, ByTheBitTrick) { EXPECT_EQ(isPowerOfTwo(GetParam().x), GetParam().expected); }

INSTANTIATE_TEST_SUITE_P(Values, PowerOfTwo,
                         testing::Values(PowerCase{0, true}, PowerCase{1, true}, PowerCase{2, true},
                                         PowerCase{3, false}, PowerCase{64, true}, PowerCase{96, false},
                                         PowerCase{100, false}, PowerCase{128, true}, PowerCase{255, false},
                                         PowerCase{256, true}, PowerCase{1 << 30, true}, PowerCase{INT32_MAX, false},
                                         PowerCase{INT32_MIN, true}, PowerCase{-1, false}, PowerCase{-4, false}));

using Bytes = std::vector<unsigned char>;

TEST(ExpandRgbToRgba, BlackAloneIsKeyed) {
  const Bytes source = {0, 0, 0, 1, 0, 0, 0, 0, 1, 255, 255, 255};
  Bytes texels(16, 0xAA);
  expandRgbToRgba(texels.data(), 4, 1, source.data());
  EXPECT_EQ(texels, (Bytes{0, 0, 0, 255, 1, 0, 0, 0, 0, 0, 1, 0, 255, 255, 255, 0}));
}

TEST(ExpandRgbToRgba, RowsFollowOneAnother) {
  const Bytes source = {1, 2, 3, 0, 0, 0, 4, 5, 6, 0, 0, 0, 7, 8, 9, 0, 0, 9};
  Bytes texels(24, 0xAA);
  expandRgbToRgba(texels.data(), 3, 2, source.data());
  EXPECT_EQ(texels, (Bytes{1, 2, 3, 0, 0, 0, 0, 255, 4, 5, 6, 0, 0, 0, 0, 255, 7, 8, 9, 0, 0, 0, 9, 0}));
}

TEST(ExpandRgbToRgba, EmptyOrNegativeSizesWriteNothing) {
  const Bytes source(12, 0);
  for (auto [w, h] : {std::pair{0, 1}, {1, 0}, {-1, 2}, {2, -1}, {0, 0}}) {
    Bytes texels(16, 0xAA);
    expandRgbToRgba(texels.data(), w, h, source.data());
    EXPECT_EQ(texels, Bytes(16, 0xAA)) << w << "x" << h;
  }
}

// Padding bytes between rows never reach the texture, and the last row is read only as far as
// its pixels go (exact-size source: ASan sees any read past it).
TEST(ExpandRgbRowsToRgba, SkipsRowPadding) {
  const int width = 2, height = 3, pitch = 8;
  Bytes source(static_cast<size_t>((height - 1) * pitch + width * 3), 0xEE);
  for (int y = 0; y < height; ++y) {
    for (int i = 0; i < width * 3; ++i) {
      source[static_cast<size_t>(y * pitch + i)] = static_cast<unsigned char>(y == 1 ? 0 : 10 * y + i + 1);
    }
  }
  Bytes texels(static_cast<size_t>(width * height * 4));
  expandRgbRowsToRgba(texels.data(), width, height, source.data(), pitch);
  EXPECT_EQ(texels, (Bytes{1, 2, 3, 0, 4, 5, 6, 0, 0, 0, 0, 255, 0, 0, 0, 255, 21, 22, 23, 0, 24, 25, 26, 0}));
}

struct WarningCase {
  int width;
  int height;
  std::vector<std::string> lines;
};

class SizeWarnings : public testing::TestWithParam<WarningCase> {};

TEST_P(SizeWarnings, TextsAndOrder) {
  EXPECT_EQ(textureSizeWarnings(GetParam().width, GetParam().height), GetParam().lines);
}

INSTANTIATE_TEST_SUITE_P(
    Sizes, SizeWarnings,
    testing::Values(
        WarningCase{256, 256, {}},
        WarningCase{
            256,
            128,
            {"Warning: Texture width (256) and height (128) are not the same.  This might be slow on some cards?.\n"}},
        WarningCase{100,
                    100,
                    {"Warning: Texture width (100) is not a power of 2.  This might be slow on some cards.\n",
                     "Warning: Texture height (100) is not a power of 2.  This might be slow on some cards.\n"}},
        WarningCase{
            96,
            64,
            {"Warning: Texture width (96) and height (64) are not the same.  This might be slow on some cards?.\n",
             "Warning: Texture width (96) is not a power of 2.  This might be slow on some cards.\n"}},
        WarningCase{
            5,
            3,
            {"Warning: Texture width (5) and height (3) are not the same.  This might be slow on some cards?.\n",
             "Warning: Texture width (5) is not a power of 2.  This might be slow on some cards.\n",
             "Warning: Texture height (3) is not a power of 2.  This might be slow on some cards.\n"}}));

Bytes convert(SDL_Surface *surface) {
  Bytes texels(static_cast<size_t>(surface->w * surface->h * 4), 0xAA);
  EXPECT_TRUE(surfaceToRgba(surface, texels.data())) << SDL_GetError();
  return texels;
}

// Memory order B, G, R with padded rows: the texture still gets R, G, B.
TEST(SurfaceToRgba, ReordersColourBytesAndReadsRowsByPitch) {
  Bytes pixels = {30, 20, 10, 0, 0, 0, 0xEE, 0xEE,  // row 0: (10,20,30), black, padding
                  0,  0,  1,  3, 2, 1};             // row 1: (1,0,0), (1,2,3)
#if SDL_BYTEORDER == SDL_LIL_ENDIAN
  const Uint32 r = 0xFF0000, g = 0x00FF00, b = 0x0000FF;
#else
  const Uint32 r = 0x0000FF, g = 0x00FF00, b = 0xFF0000;
#endif
  SurfacePtr s(SDL_CreateRGBSurfaceFrom(pixels.data(), 2, 2, 24, 8, r, g, b, 0));
  ASSERT_TRUE(s);
  EXPECT_EQ(convert(s.get()), (Bytes{10, 20, 30, 0, 0, 0, 0, 255, 1, 0, 0, 0, 1, 2, 3, 0}));
}

// Per-pixel alpha is dropped, not blended: a transparent colour keeps its colour.
TEST(SurfaceToRgba, IgnoresThePixelsAlpha) {
  SurfacePtr s(SDL_CreateRGBSurface(SDL_SWSURFACE, 3, 1, 32, 0x000000FF, 0x0000FF00, 0x00FF0000, 0xFF000000));
  ASSERT_TRUE(s);
  ASSERT_EQ(SDL_SetAlpha(s.get(), SDL_SRCALPHA, 255), 0);
  auto *p = static_cast<Uint32 *>(s->pixels);
  p[0] = SDL_MapRGBA(s->format, 200, 100, 50, 0);
  p[1] = SDL_MapRGBA(s->format, 0, 0, 0, 0);
  p[2] = SDL_MapRGBA(s->format, 7, 8, 9, 128);
  EXPECT_EQ(convert(s.get()), (Bytes{200, 100, 50, 0, 0, 0, 0, 255, 7, 8, 9, 0}));
}

// A colour key on the decoded picture is not the texture's key: colours come through the palette.
TEST(SurfaceToRgba, IgnoresThePalettesColourKey) {
  SurfacePtr s(SDL_CreateRGBSurface(SDL_SWSURFACE, 4, 1, 8, 0, 0, 0, 0));
  ASSERT_TRUE(s);
  SDL_Color colours[3] = {{0, 0, 0, 0}, {40, 50, 60, 0}, {1, 0, 0, 0}};
  ASSERT_EQ(SDL_SetColors(s.get(), colours, 0, 3), 1);
  ASSERT_EQ(SDL_SetColorKey(s.get(), SDL_SRCCOLORKEY, 1), 0);
  auto *p = static_cast<Uint8 *>(s->pixels);
  p[0] = 1;
  p[1] = 0;
  p[2] = 2;
  p[3] = 1;
  EXPECT_EQ(convert(s.get()), (Bytes{40, 50, 60, 0, 0, 0, 0, 255, 1, 0, 0, 0, 40, 50, 60, 0}));
  EXPECT_EQ(s->flags & SDL_SRCCOLORKEY, static_cast<Uint32>(SDL_SRCCOLORKEY)) << "the surface keeps its key";
}

class DecodedPng : public testing::TestWithParam<LoaderFixture> {};

TEST_P(DecodedPng, GivesItsColoursWithTheKeyedAlpha) {
  const LoaderFixture &f = GetParam();
  SurfacePtr image(IMG_Load(loaderFixturePng(f).c_str()));
  ASSERT_TRUE(image) << IMG_GetError();
  ASSERT_EQ(image->w, f.width);
  ASSERT_EQ(image->h, f.height);
  EXPECT_EQ(convert(image.get()), expectedTexels(f));
}

INSTANTIATE_TEST_SUITE_P(EveryKind, DecodedPng, testing::ValuesIn(loaderFixtures()),
                         [](const testing::TestParamInfo<LoaderFixture> &info) {
                           return std::string(info.param.name);
                         });

// A long read past the end costs the memory it touches: only a chunk header's worth is padded,
// while reads that size keep getting 0xFF throughout.
TEST(PaddedSource, PadsAFewBytesOfEachReadPastTheEnd) {
  const unsigned char bytes[] = {'a', 'b', 'c'};
  SDL_RWops *source = paddedSource(SDL_RWFromConstMem(bytes, sizeof bytes));
  ASSERT_NE(source, nullptr);
  Bytes head(8, 0xAA);
  EXPECT_EQ(SDL_RWread(source, head.data(), 1, 8), 3);
  EXPECT_EQ(head, (Bytes{'a', 'b', 'c', 0xFF, 0xFF, 0xFF, 0xFF, 0xFF}));
  Bytes crc(4, 0xAA);
  EXPECT_EQ(SDL_RWread(source, crc.data(), 4, 1), 0);
  EXPECT_EQ(crc, Bytes(4, 0xFF));

  Bytes area(1 << 20, 0xAA);
  EXPECT_EQ(SDL_RWread(source, area.data(), static_cast<int>(area.size()), 1), 0);
  EXPECT_EQ(area[0], 0xFF);
  const size_t touched = static_cast<size_t>(std::find(area.begin(), area.end(), 0xAA) - area.begin());
  EXPECT_LE(touched, 64u);
  EXPECT_EQ(std::count(area.begin(), area.end(), 0xAA), static_cast<long>(area.size() - touched));
  SDL_RWclose(source);
}

// What decodeImage says of a file ("WxH", or its reason), decoded in a child process of its own
// with a deadline, and how much more memory the child held at most than when it started.
struct ChildDecode {
  std::string said;
  long grownKb = 0;
  bool exited = false;
};

constexpr unsigned kDecodeDeadlineSeconds = 20;
// Far below what the refused files would cost: 96 MB to gigabytes.
constexpr long kMostDecodeGrowthKb = 32 * 1024;

std::string decodeResult(const char *path) {
  std::string reason;
  const SurfacePtr image = decodeImage(path, reason);
  return image ? std::to_string(image->w) + "x" + std::to_string(image->h) : reason;
}

ChildDecode decodeInChild(const std::string &path) {
  ChildDecode result;
  int channel[2];
  if (pipe(channel) != 0) {
    ADD_FAILURE() << "pipe: " << std::strerror(errno);
    return result;
  }
  const pid_t child = fork();
  if (child == 0) {
    close(channel[0]);
    alarm(kDecodeDeadlineSeconds);
    rusage before{}, after{};
    getrusage(RUSAGE_SELF, &before);
    const std::string said = decodeResult(path.c_str());
    getrusage(RUSAGE_SELF, &after);
    const std::string message = std::to_string(after.ru_maxrss - before.ru_maxrss) + " " + said;
    const bool written = write(channel[1], message.data(), message.size()) == static_cast<ssize_t>(message.size());
    _exit(written ? 0 : 1);
  }
  close(channel[1]);
  if (child < 0) {
    ADD_FAILURE() << "fork: " << std::strerror(errno);
    close(channel[0]);
    return result;
  }
  std::string message;
  char buffer[256];
  ssize_t got;
  while ((got = read(channel[0], buffer, sizeof buffer)) > 0) {
    message.append(buffer, static_cast<size_t>(got));
  }
  close(channel[0]);
  int status = 0;
  waitpid(child, &status, 0);
  result.exited = WIFEXITED(status) && WEXITSTATUS(status) == 0;
  const size_t space = message.find(' ');
  if (space != std::string::npos) {
    result.grownKb = std::stol(message.substr(0, space));
    result.said = message.substr(space + 1);
  }
  return result;
}

struct DecodeCase {
  const char *file;  // under picture_fixtures
  const char *said;
};
std::ostream &operator<<(std::ostream &out, const DecodeCase &c) { return out << c.file; }

std::string fileStem(const testing::TestParamInfo<DecodeCase> &info) {
  const std::string file = info.param.file;
  const std::string name = file.substr(file.find('/') + 1);
  return name.substr(0, name.find('.'));
}

class DecodedInChild : public testing::TestWithParam<DecodeCase> {};

// In the words the loader prints, for little memory: a PNG is judged from its layout before the
// decoder allocates for it, and what the decoder made is refused when its pixel format
// contradicts itself. The largest sizes a surface takes, and the BMP depths the decoder reads,
// still decode.
TEST_P(DecodedInChild, SaysWhatTheLoaderSaysAndCostsLittle) {
  const ChildDecode decoded = decodeInChild(std::string(DEMO_PICTURE_FIXTURES) + "/" + GetParam().file);
  ASSERT_TRUE(decoded.exited) << "killed, or past its deadline";
  EXPECT_EQ(decoded.said, GetParam().said);
  EXPECT_LT(decoded.grownKb, kMostDecodeGrowthKb);
}

INSTANTIATE_TEST_SUITE_P(
    HostilePng, DecodedInChild,
    testing::Values(
        // A chunk's length beyond the file: the decoder's own words for a file cut short.
        DecodeCase{"hostile/text_claims_2g.png", "Error reading the PNG file."},
        DecodeCase{"hostile/claims_16000x16000.png",
                   "Image too large: 16000 x 16000 pixels, the loader takes at most 33554432"},
        DecodeCase{"hostile/black_16384x2.png", "Image too wide: 16384 pixels, a surface holds at most 16383"},
        DecodeCase{"hostile/black_2x65536.png", "Image too tall: 65536 pixels, a surface holds at most 65535"},
        DecodeCase{"hostile/black_16383x2.png", "16383x2"}, DecodeCase{"hostile/black_2x65535.png", "2x65535"}),
    fileStem);

INSTANTIATE_TEST_SUITE_P(Bmp, DecodedInChild,
                         testing::Values(DecodeCase{"bmp/claims_257_bits.bmp",
                                                    "Damaged image: its pixel format contradicts itself"},
                                         DecodeCase{"bmp/1_10x3.bmp", "10x3"}, DecodeCase{"bmp/p_7x4.bmp", "7x4"},
                                         DecodeCase{"bmp/rgb_5x3.bmp", "5x3"}, DecodeCase{"bmp/rgba_3x3.bmp", "3x3"}),
                         fileStem);

// Opening a FIFO for reading would wait for a writer for ever.
TEST(DecodeImage, RefusesAFifoWithoutWaiting) {
  const std::string path = testing::TempDir() + "picture-" + std::to_string(getpid()) + ".png";
  std::remove(path.c_str());
  ASSERT_EQ(mkfifo(path.c_str(), 0600), 0) << std::strerror(errno);
  const ChildDecode decoded = decodeInChild(path);
  std::remove(path.c_str());
  ASSERT_TRUE(decoded.exited) << "killed, or past its deadline";
  EXPECT_EQ(decoded.said, "Not a regular file");
}

}  // namespace
