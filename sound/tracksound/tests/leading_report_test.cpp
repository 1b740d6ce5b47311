// SPDX-License-Identifier: MIT
// The listener's place from a server's timing reports: a report that lags never pulls
// it back, one that leads counts once a second agrees, and after a stop only the
// reports that came after it count.
#include "leading_report.h"

#include <gtest/gtest.h>

#include <vector>

namespace tracksound {
namespace {

constexpr int kRate = 1000;  // a frame a millisecond, so frames read as milliseconds

struct Report {
  int atMs;           // when it was read
  long long frame;    // where it puts the listener
  bool forgetBefore;  // a pause or an underrun came first
};

struct LeadingCase {
  const char *name;
  std::vector<Report> reports;
  long long expected;  // where the last report leaves the listener, at its own time
};

void PrintTo(const LeadingCase &c, std::ostream *out) { *out << c.name; }

class LeadingReportTest : public ::testing::TestWithParam<LeadingCase> {};

TEST_P(LeadingReportTest, BelievesTheReportFurthestOn) {
  LeadingReport reports;
  const LeadingReport::Clock::time_point start{};
  LeadingReport::Listener last{};
  for (const Report &r : GetParam().reports) {
    if (r.forgetBefore) {
      reports.forget();
    }
    last = reports.report(r.frame, start + std::chrono::milliseconds(r.atMs), kRate);
    EXPECT_EQ(last.when, start + std::chrono::milliseconds(r.atMs));
  }
  EXPECT_EQ(last.frame, GetParam().expected);
}

INSTANTIATE_TEST_SUITE_P(
    Cases, LeadingReportTest,
    ::testing::Values(
        LeadingCase{"OneReport", {{0, 100, false}}, 100},
        LeadingCase{"InStep", {{0, 100, false}, {20, 120, false}, {40, 140, false}}, 140},
        // A cycle stale: the earlier reports carried on say where the listener is.
        LeadingCase{"LaggingReportIgnored", {{0, 100, false}, {20, 120, false}, {40, 128, false}}, 140},
        LeadingCase{"LaggingSpellIgnored",
                    {{0, 100, false}, {20, 120, false}, {40, 128, false}, {60, 148, false}, {80, 168, false}},
                    180},
        // One report that leads is not believed on its own; two are.
        LeadingCase{"OneLeadingReportIgnored", {{0, 100, false}, {20, 120, false}, {40, 145, false}}, 140},
        LeadingCase{
            "TwoLeadingReportsTaken", {{0, 100, false}, {20, 120, false}, {40, 145, false}, {60, 165, false}}, 165},
        // Past the window, old reports no longer hold a slower clock back.
        LeadingCase{"OldReportsExpire", {{0, 100, false}, {20, 120, false}, {600, 690, false}, {620, 710, false}}, 710},
        LeadingCase{"JustInsideTheWindow", {{0, 100, false}, {20, 120, false}, {500, 590, false}}, 600},
        // After an underrun the listener waited: only what came after counts.
        LeadingCase{"ForgottenAfterAStop", {{0, 100, false}, {20, 120, false}, {200, 130, true}}, 130},
        LeadingCase{"StopThenInStep", {{0, 100, false}, {20, 120, false}, {200, 130, true}, {220, 150, false}}, 150}),
    [](const auto &info) { return std::string(info.param.name); });

}  // namespace
}  // namespace tracksound
