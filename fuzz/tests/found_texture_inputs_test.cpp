// SPDX-License-Identifier: MIT
// Images that once made a fuzzer fail.
#include "inputs.h"
#include "replay.h"

namespace {

class FoundTexture : public testing::TestWithParam<std::string> {};
TEST_P(FoundTexture, DecodesOrFailsCleanly) { fuzz_replay::replay(GetParam(), fuzz::textureInput); }
INSTANTIATE_TEST_SUITE_P(Files, FoundTexture, testing::ValuesIn(fuzz_replay::foundInputs("texture")),
                         fuzz_replay::testName);
GTEST_ALLOW_UNINSTANTIATED_PARAMETERIZED_TEST(FoundTexture);

}  // namespace
