// SPDX-License-Identifier: MIT
#include "music.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <ostream>

namespace {

// Runs soundLibraryVersionAccepted over a table of versions, each row pairing an input with the
// answer it must give.
struct VersionCase {
  float version;
  bool accepted;
};

std::ostream &operator<<(std::ostream &out, const VersionCase &c) { return out << "version " << c.version; }

class SoundLibraryVersion : public testing::TestWithParam<VersionCase> {};

TEST_P(SoundLibraryVersion, AcceptsThreeSeventyFiveAndLater) {
  EXPECT_EQ(soundLibraryVersionAccepted(GetParam().version), GetParam().accepted) << GetParam().version;
}

// 3.75 is exact in binary floating point, so the limit itself can be tested, and nextafter gives
// the closest float below it. NaN compares false with everything: a check written as "not less
// than 3.75" would let it in and fail here.
INSTANTIATE_TEST_SUITE_P(Versions, SoundLibraryVersion,
                         testing::Values(VersionCase{3.75f, true}, VersionCase{3.76f, true}, VersionCase{4.0f, true},
                                         VersionCase{3.74f, false}, VersionCase{std::nextafter(3.75f, 0.0f), false},
                                         VersionCase{0.0f, false}, VersionCase{-3.75f, false},
                                         VersionCase{std::numeric_limits<float>::quiet_NaN(), false},
                                         VersionCase{std::numeric_limits<float>::infinity(), true}));

}  // namespace
