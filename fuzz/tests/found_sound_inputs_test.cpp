// SPDX-License-Identifier: MIT
// Music modules and audio streams that once made a fuzzer fail.
#include "inputs.h"
#include "replay.h"

namespace {

using fuzz_replay::foundInputs;
using fuzz_replay::replay;

// Replays each stored input through its fuzz harness as its own parameterised test, one suite for
// modules and one for streams, so a failure points at a single file.
class FoundModule : public testing::TestWithParam<std::string> {};
TEST_P(FoundModule, LoadsOrFailsCleanly) { replay(GetParam(), fuzz::moduleInput); }
INSTANTIATE_TEST_SUITE_P(Files, FoundModule, testing::ValuesIn(foundInputs("module")), fuzz_replay::testName);
GTEST_ALLOW_UNINSTANTIATED_PARAMETERIZED_TEST(FoundModule);

class FoundStream : public testing::TestWithParam<std::string> {
 protected:
  // The stream harness opens files through FSOUND, so the library must be initialised on its
  // silent output before the suite's first test.
  static void SetUpTestSuite() { fuzz::startSilentLibrary(); }
};
TEST_P(FoundStream, OpensOrFailsCleanly) { replay(GetParam(), fuzz::streamInput); }
INSTANTIATE_TEST_SUITE_P(Files, FoundStream, testing::ValuesIn(foundInputs("stream")), fuzz_replay::testName);
GTEST_ALLOW_UNINSTANTIATED_PARAMETERIZED_TEST(FoundStream);

}  // namespace
