#include "rtgame/move_deadline.h"

#include <gtest/gtest.h>

namespace orvex::rtgame {
namespace {

using std::nullopt;
using std::chrono::milliseconds;
using std::chrono::seconds;

TEST(MoveDeadline, FollowsTheClockThenThePeriodThenTheMainTimeLessTheMarginUpToTheCap) {
  struct DeadlineCase {
    const char* name;
    ClockReading clock;
    DeadlineSettings settings;
    milliseconds deadline;
    milliseconds spent{};
  };
  const DeadlineSettings cap_300{.cap = seconds(300)};
  const DeadlineCase cases[] = {
      {"main time left and a period", {seconds(100), 3, seconds(30)}, cap_300, seconds(128)},
      {"main time left, no periods in the game",
       {seconds(100), 0, seconds(0)},
       cap_300,
       seconds(98)},
      {"main time left, periods used up", {seconds(100), 0, seconds(30)}, cap_300, seconds(98)},
      {"a fraction of a second counts",
       {milliseconds(10'500), nullopt, nullopt},
       cap_300,
       milliseconds(8'500)},
      {"in byo-yomi: one period", {seconds(0), 2, seconds(30)}, cap_300, seconds(28)},
      {"in byo-yomi, periods left unknown: one period",
       {seconds(0), nullopt, seconds(30)},
       cap_300,
       seconds(28)},
      {"main time unknown: one period", {nullopt, 1, seconds(20)}, cap_300, seconds(18)},
      {"negative main time is none", {seconds(-5), 1, seconds(20)}, cap_300, seconds(18)},
      {"the cap bounds a long clock", {seconds(3600), 3, seconds(30)}, cap_300, seconds(300)},
      {"a clock at zero falls back to the configured main time",
       {seconds(0), 0, seconds(30)},
       {.main_time = seconds(60), .cap = seconds(300)},
       seconds(58)},
      {"no clock: the configured main time",
       {},
       {.main_time = seconds(60), .cap = seconds(300)},
       seconds(58)},
      {"the cap bounds the configured main time",
       {},
       {.main_time = seconds(900), .cap = seconds(300)},
       seconds(300)},
      {"no clock and no main time: the cap alone", {}, cap_300, seconds(300)},
      {"a main time of zero is none: the cap alone",
       {seconds(0), 0, seconds(0)},
       {.main_time = seconds(0), .cap = seconds(45)},
       seconds(45)},
      {"a larger margin is kept",
       {seconds(100), 0, seconds(0)},
       {.cap = seconds(300), .network_margin = seconds(5)},
       seconds(95)},
      {"a margin below two seconds is raised",
       {seconds(100), 0, seconds(0)},
       {.cap = seconds(300), .network_margin = milliseconds(500)},
       seconds(98)},
      {"less time than the margin: no time",
       {milliseconds(1'500), 0, seconds(0)},
       cap_300,
       seconds(0)},
      {"a period as short as the margin: no time",
       {seconds(0), 3, seconds(2)},
       cap_300,
       seconds(0)},
      {"time spent since the clock was read is taken off",
       {seconds(100), 3, seconds(30)},
       cap_300,
       seconds(98),
       seconds(30)},
      {"more spent than the clock held: no time",
       {seconds(10), 0, seconds(0)},
       cap_300,
       seconds(0),
       seconds(20)},
      {"below the cap after what was spent",
       {seconds(3600), 3, seconds(30)},
       cap_300,
       seconds(300),
       seconds(600)},
      {"no clock: the cap, whatever was spent", {}, cap_300, seconds(300), seconds(400)},
  };
  for (const DeadlineCase& row : cases) {
    EXPECT_EQ(MoveDeadline(row.clock, row.settings, row.spent), row.deadline) << row.name;
  }
}

TEST(TimeLeftInStage, MainTimeWhileSomeIsLeftThenOnePeriodWithThePeriodsLeft) {
  struct StageCase {
    const char* name;
    ClockReading clock;
    milliseconds spent;
    std::optional<StageLeft> stage;
  };
  const StageCase cases[] = {
      {"in main time", {seconds(125), 3, seconds(30)}, seconds(0), StageLeft{125, 0}},
      {"what was spent is taken off",
       {seconds(125), 3, seconds(30)},
       seconds(20),
       StageLeft{105, 0}},
      {"main time spent: a period", {seconds(10), 3, seconds(30)}, seconds(12), StageLeft{30, 3}},
      {"in byo-yomi", {seconds(0), 2, seconds(30)}, seconds(5), StageLeft{30, 2}},
      {"main time unknown", {nullopt, 2, seconds(30)}, seconds(0), nullopt},
      {"periods left unknown", {seconds(125), nullopt, seconds(30)}, seconds(0), nullopt},
      {"in byo-yomi, period unknown", {seconds(0), 2, nullopt}, seconds(0), nullopt},
  };
  for (const StageCase& row : cases) {
    EXPECT_EQ(TimeLeftInStage(row.clock, row.spent), row.stage) << row.name;
  }
}

}  // namespace
}  // namespace orvex::rtgame
