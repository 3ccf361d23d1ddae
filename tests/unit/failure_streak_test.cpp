/*
 * Feeds one scripted run of successes and failures to a FailureStreak and compares the line it
 * gives back after each step, if there is one. The steps share one object and build on each other,
 * so their order matters: dropping or moving one shifts the counts and durations expected later.
 */
#include "utils/failure_streak.h"

#include <gtest/gtest.h>

#include <optional>
#include <string>
#include <vector>

namespace orvex::utils {
namespace {

using Clock = FailureStreak::Clock;

// 2026-12-16 08:15:03 UTC.
const Clock::time_point kStart = Clock::from_time_t(1797408903);

struct Step {
  // Seconds after kStart; an empty error is a success.
  int at;
  std::string error;
  std::optional<std::string> line;
};

std::optional<std::string> Apply(FailureStreak& streak, const Step& step) {
  const Clock::time_point now = kStart + std::chrono::seconds(step.at);
  return step.error.empty() ? streak.Succeeded(now) : streak.Failed(step.error, now);
}

TEST(FailureStreak, TellsTheFirstFailureNewKindsAndDoublingCountsThenTheRecovery) {
  const std::string since = "since 2026-12-16 08:15:03 UTC";
  // The count and the start time carry on when the error changes: the fifth failure is told for
  // its new text, and the next line comes at 8, not at a second failure of the new kind. The line
  // break at 4 s does not make the later text without it a new kind. A success closes the streak.
  const std::vector<Step> steps = {
      {0, "", std::nullopt},
      {0, "connect: Connection refused", "redial failed: connect: Connection refused"},
      {1, "connect: Connection refused",
       "redial failed 2 times " + since + " (1 s): connect: Connection refused"},
      {2, "connect: Connection refused", std::nullopt},
      {3, "connect: Connection refused",
       "redial failed 4 times " + since + " (3 s): connect: Connection refused"},
      {4, "handshake: timed out\n",
       "redial failed 5 times " + since + " (4 s): handshake: timed out"},
      {5, "handshake: timed out", std::nullopt},
      {6, "handshake: timed out", std::nullopt},
      {7, "handshake: timed out",
       "redial failed 8 times " + since + " (7 s): handshake: timed out"},
      {9, "", "redial succeeded after 8 failures " + since + " (9 s)"},
      {9, "", std::nullopt},
      {20, "connect: Connection refused", "redial failed: connect: Connection refused"},
  };
  FailureStreak streak("redial");
  for (const Step& step : steps) {
    SCOPED_TRACE(step.at);
    EXPECT_EQ(Apply(streak, step), step.line);
  }
}

}  // namespace
}  // namespace orvex::utils
