// SPDX-License-Identifier: MIT
#include "sound_error_text.h"

#include "error_text_cases.h"

#include <gtest/gtest.h>

#include <string>

namespace {

using error_text_cases::ErrorTextCase;
using error_text_cases::kCases;

class SoundErrorText : public testing::TestWithParam<ErrorTextCase> {};

// The std::string makes this compare contents, not pointers.
TEST_P(SoundErrorText, GivesTheFixedText) { EXPECT_EQ(std::string(soundErrorText(GetParam().code)), GetParam().text); }

std::string caseName(const testing::TestParamInfo<ErrorTextCase> &info) {
  // Widened first, since negating INT32_MIN overflows 32 bits; it becomes "minus2147483648", as a
  // test name can't hold a minus sign.
  const int64_t code = info.param.code;
  return (code < 0 ? "minus" + std::to_string(-code) : std::to_string(code));
}

INSTANTIATE_TEST_SUITE_P(AllCodes, SoundErrorText, testing::ValuesIn(kCases), caseName);

TEST(SoundErrorTextShape, OutOfMemoryTextEndsInOneBlank) {
  const std::string text = soundErrorText(12);
  // 17 characters of "Not enough memory" plus the blank.
  EXPECT_EQ(text.size(), 18u);
  EXPECT_EQ(text.back(), ' ');
}

}  // namespace
