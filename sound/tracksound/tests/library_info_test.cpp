// SPDX-License-Identifier: MIT
// What a program learns about the library without starting it: its version and its error texts.
#include "error_text_cases.h"
#include "tracksound.h"

#include <gtest/gtest.h>

#include <string>

namespace tracksound_test {
namespace {

// The header's version is the one CMake gives the library file (libtracksound.so.X.Y.Z) and its
// packages; a release that moves one must move the other.
TEST(Version, HeaderMacrosAreTheLibrarysVersion) {
  const std::string header = std::to_string(TRACKSOUND_VERSION_MAJOR) + "." + std::to_string(TRACKSOUND_VERSION_MINOR) +
                             "." + std::to_string(TRACKSOUND_VERSION_PATCH);
  EXPECT_EQ(header, TRACKSOUND_LIBRARY_FILE_VERSION);
  EXPECT_EQ(TRACKSOUND_VERSION,
            TRACKSOUND_VERSION_MAJOR * 10000 + TRACKSOUND_VERSION_MINOR * 100 + TRACKSOUND_VERSION_PATCH);
  EXPECT_FLOAT_EQ(FSOUND_GetVersion(), TRACKSOUND_VERSION_MAJOR + TRACKSOUND_VERSION_MINOR / 100.0f);
}

class ErrorString : public ::testing::TestWithParam<error_text_cases::ErrorTextCase> {};

// Before FSOUND_Init, as a program that failed to start prints it.
TEST_P(ErrorString, IsTheTextTheDemoAndSonavoxPrint) {
  EXPECT_EQ(std::string(TRACKSOUND_ErrorString(GetParam().code)), GetParam().text);
}

INSTANTIATE_TEST_SUITE_P(AllCodes, ErrorString, ::testing::ValuesIn(error_text_cases::kCases),
                         [](const ::testing::TestParamInfo<error_text_cases::ErrorTextCase> &info) {
                           const long long code = info.param.code;
                           return code < 0 ? "minus" + std::to_string(-code) : std::to_string(code);
                         });

}  // namespace
}  // namespace tracksound_test
