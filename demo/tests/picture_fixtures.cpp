// SPDX-License-Identifier: MIT
#include "picture_fixtures.h"

#include <unistd.h>

#include <fstream>
#include <iterator>
#include <stdexcept>

// Supplies the tests with their pictures: a table of names and sizes, the paths built from those
// names under DEMO_PICTURE_FIXTURES, and the raw bytes to compare with. The expected texels come
// from the .rgb file beside each PNG, so no PNG decoder has a part in the expectation. Files that
// cannot be read, or have the wrong size, end in a std::runtime_error.
std::ostream &operator<<(std::ostream &out, const LoaderFixture &f) { return out << f.name; }

const std::vector<LoaderFixture> &loaderFixtures() {
  static const std::vector<LoaderFixture> fixtures = {
      {"rgb_5x3", 5, 3},     {"rgb_16x16", 16, 16},  {"rgb_1x1", 1, 1},        {"rgb_trns_6x4", 6, 4},
      {"palette_7x4", 7, 4}, {"palette4_6x5", 6, 5}, {"palette2_5x3", 5, 3},   {"palette_trns_4x4", 4, 4},
      {"grey_9x2", 9, 2},    {"grey1_10x3", 10, 3},  {"grey_alpha_5x5", 5, 5}, {"rgba_3x7", 3, 7},
      {"grey16_4x3", 4, 3},  {"rgb16_5x2", 5, 2},    {"rgba16_3x3", 3, 3},     {"interlaced_13x11", 13, 11},
  };
  return fixtures;
}

std::vector<uint8_t> readFileBytes(const std::string &path) {
  std::ifstream in(path, std::ios::binary);
  if (!in) {
    throw std::runtime_error("cannot read fixture " + path);
  }
  return std::vector<uint8_t>(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

namespace {

std::string loaderDir() { return std::string(DEMO_PICTURE_FIXTURES) + "/loader/"; }

}  // namespace

std::string loaderFixturePng(const LoaderFixture &f) { return loaderDir() + f.name + ".png"; }

std::vector<uint8_t> expectedTexels(const LoaderFixture &f) {
  const std::vector<uint8_t> rgb = readFileBytes(loaderDir() + f.name + ".rgb");
  // Three bytes a pixel, so rgb_5x3 needs exactly 45. The match also keeps the i + 1 and i + 2
  // reads below inside the buffer.
  if (rgb.size() != static_cast<size_t>(f.width) * f.height * 3) {
    throw std::runtime_error(std::string("fixture size differs: ") + f.name);
  }
  std::vector<uint8_t> texels;
  for (size_t i = 0; i < rgb.size(); i += 3) {
    // One step away from black is already a colour: (0, 0, 1) gets alpha 0.
    const bool black = rgb[i] == 0 && rgb[i + 1] == 0 && rgb[i + 2] == 0;
    texels.insert(texels.end(), {rgb[i], rgb[i + 1], rgb[i + 2], static_cast<uint8_t>(black ? 255 : 0)});
  }
  return texels;
}

std::string overlayRoot() { return std::string(DEMO_PICTURE_FIXTURES) + "/root"; }

std::vector<uint8_t> overlayColours(const std::string &stem) {
  return readFileBytes(overlayRoot() + "/" + stem + ".rgb");
}

// The working directory belongs to the whole process, so it stays changed for tests that run
// later.
void enterOverlayRoot() {
  if (chdir(overlayRoot().c_str()) != 0) {
    throw std::runtime_error("cannot enter " + overlayRoot());
  }
}
