// SPDX-License-Identifier: MIT
// The PNG fixtures written at build time by make_picture_fixtures.py.
#pragma once

#include <cstdint>
#include <ostream>
#include <string>
#include <vector>

struct LoaderFixture {
  const char *name;
  int width;
  int height;
};
std::ostream &operator<<(std::ostream &out, const LoaderFixture &f);

// Every kind of PNG the decoder hands over: palette, grey, grey + alpha, RGBA, 16-bit,
// interlaced, colour-keyed, 1x1, non-square, non-power-of-two.
const std::vector<LoaderFixture> &loaderFixtures();

std::string loaderFixturePng(const LoaderFixture &f);
// The texels the fixture must give: its colours with alpha 255 exactly where they are black.
std::vector<uint8_t> expectedTexels(const LoaderFixture &f);

// A working directory holding data/tame.png, data/gabber.png, data/font_12x12.png, font_14x16.png.
std::string overlayRoot();
// The R, G, B bytes (rows top-down) of an image under overlayRoot(), e.g. "data/tame".
std::vector<uint8_t> overlayColours(const std::string &stem);

std::vector<uint8_t> readFileBytes(const std::string &path);

// Makes overlayRoot() the working directory, as the repository root is for the demo.
void enterOverlayRoot();
