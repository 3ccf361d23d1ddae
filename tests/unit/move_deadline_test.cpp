/*
 * Checks how a game clock becomes time limits for one move and for a second try with a new engine.
 * Table rows give a clock reading and often the time already spent, and the loop below each table
 * compares one function's result with the row. TimeBudget counts all the time there is,
 * FirstTryDeadline holds some of it back, RetryFits says whether a second try has room, and
 * LastTryDeadline hands out what is left. One test chains the last three in that order. The final
 * test covers TimeLeftToTell, which turns a deadline into the time reported to the engine.
 */
#include "rtgame/seat/move_deadline.h"

#include <gtest/gtest.h>

namespace orvex::rtgame {
namespace {

using std::nullopt;
using std::chrono::milliseconds;
using std::chrono::seconds;

// The deadline is main time plus one period, less a margin of at least 2 s and the time spent, not
// below zero and at most the cap. With 100 s of main time, periods of 30 s and 30 s spent, that is
// 100 + 30 - 2 - 30 = 98 s. Further periods do not count here.
TEST(MoveDeadline, FollowsTheClockThenThePeriodThenTheMainTimeLessTheMarginUpToTheCap) {
  struct DeadlineCase {
    const char* name;
    ClockReading clock;
    DeadlineSettings settings;
    milliseconds deadline;
    // The braces make this zero, so a row that leaves it out means that nothing was spent since
    // the clock was read.
    milliseconds spent{};
  };
  // No main time is configured here, so a row with an empty clock gets the bare cap: neither the
  // margin nor the time spent comes off it.
  const DeadlineSettings cap_300{.cap = seconds(300)};
  // An unknown number of periods counts as one, so 30 s gives 28 s, while a number of zero makes
  // the period length irrelevant. The time spent comes off before the cap applies: 3600 + 30 - 2 -
  // 600 = 3028 s is still cut to 300 s.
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

// The clock of the soak that found the old deadline wanting: 60 s of main time and three
// byo-yomi periods of 15 s, read as the move was decided.
const ClockReading kSoakClock{seconds(60), 3, seconds(15)};
const DeadlineSettings kCap300{.cap = seconds(300)};
// Only the load time is set, so the replay time keeps its default, which the sums below count as 2
// s.
const RetryCost kQuickEngine{.load_time = milliseconds(50)};
// Loading takes longer than a whole period of kSoakClock, so keeping room for this engine shortens
// the first try to 66 s, where kQuickEngine leaves it at 73 s.
const RetryCost kSlowEngine{.load_time = seconds(20)};

// Unlike MoveDeadline, this counts all the periods left: kSoakClock gives 60 + 3 * 15 - 2 = 103 s.
// The margin comes off once, not once per period, and an overspent clock gives zero.
TEST(TimeBudget, IsTheMainTimeAndEveryPeriodLeftLessTheMarginAndTheTimeSpent) {
  struct BudgetCase {
    const char* name;
    ClockReading clock;
    DeadlineSettings settings;
    milliseconds spent;
    // Empty when neither the clock nor the settings give a time. That differs from zero, which
    // means a known clock has run out.
    std::optional<milliseconds> budget;
  };
  const BudgetCase cases[] = {
      {"main time and three periods", kSoakClock, kCap300, seconds(0), seconds(103)},
      {"the cap does not bound the budget",
       {seconds(3600), 3, seconds(30)},
       kCap300,
       seconds(0),
       seconds(3688)},
      {"in byo-yomi", {seconds(0), 2, seconds(30)}, kCap300, seconds(5), seconds(53)},
      {"periods left unknown: one",
       {seconds(10), nullopt, seconds(30)},
       kCap300,
       seconds(0),
       seconds(38)},
      {"more spent than there was", kSoakClock, kCap300, seconds(200), seconds(0)},
      {"no clock: the configured main time",
       {},
       {.main_time = seconds(60), .cap = seconds(300)},
       seconds(10),
       seconds(48)},
      {"no clock and no main time: none", {}, kCap300, seconds(0), nullopt},
  };
  for (const BudgetCase& row : cases) {
    EXPECT_EQ(TimeBudget(row.clock, row.settings, row.spent), row.budget) << row.name;
  }
}

TEST(FirstTryDeadline, LeavesRoomForANewEngineToLoadAndThinkWhenThereIsRoomForBoth) {
  struct FirstTryCase {
    const char* name;
    ClockReading clock;
    RetryCost retry;
    milliseconds deadline;
    milliseconds spent{};
  };
  const FirstTryCase cases[] = {
      // 103 s in all: a second try needs 0.05 s + 2 s + 15 s, so the usual 73 s fits.
      {"a quick engine keeps main time and a period", kSoakClock, kQuickEngine, seconds(73)},
      // 103 - 20 - 2 - 15.
      {"a slow engine's load time is kept back", kSoakClock, kSlowEngine, seconds(66)},
      {"time spent is taken off", kSoakClock, kQuickEngine, seconds(63), seconds(10)},
      // 43 - 0.05 - 2 - 15: the second try runs in the last period.
      {"main time and the last period",
       {seconds(30), 1, seconds(15)},
       kQuickEngine,
       milliseconds(25'950)},
      {"in byo-yomi, periods to spare: one period",
       {seconds(0), 3, seconds(15)},
       kQuickEngine,
       seconds(13)},
      // 43 - 20 - 2 - 15 = 6 s would be less than the second try's 15: no second try is planned,
      // and the one try gets all three periods.
      {"too little room for a slow engine: the whole budget",
       {seconds(0), 3, seconds(15)},
       kSlowEngine,
       seconds(43)},
      {"too little room, some spent: what is left",
       {seconds(0), 3, seconds(15)},
       kSlowEngine,
       seconds(33),
       seconds(10)},
      // No periods: the second try is kept kShortestRetry, 98 - 0.05 - 2 - 5.
      {"main time only", {seconds(100), 0, seconds(0)}, kQuickEngine, milliseconds(90'950)},
      {"main time only, too short for two tries",
       {seconds(10), 0, seconds(0)},
       kQuickEngine,
       seconds(8)},
      {"the cap bounds a long clock", {seconds(3600), 3, seconds(30)}, kSlowEngine, seconds(300)},
      {"no clock: the cap", {}, kSlowEngine, seconds(300)},
  };
  for (const FirstTryCase& row : cases) {
    EXPECT_EQ(FirstTryDeadline(row.clock, kCap300, row.spent, row.retry), row.deadline) << row.name;
  }
}

// This is the budget of TimeBudget with the cap applied after the time spent has come off: 3688 s
// becomes 300 s, and 103 - 120 becomes zero. Where there is no budget, the cap is used whole, even
// after 400 s.
TEST(LastTryDeadline, IsEverythingTheClockHasLeftUpToTheCap) {
  struct LastTryCase {
    const char* name;
    ClockReading clock;
    milliseconds spent;
    milliseconds deadline;
    // Placed last because aggregate initialisation fills members in order, so only rows that need
    // other settings have to name them.
    DeadlineSettings settings = kCap300;
  };
  const LastTryCase cases[] = {
      // The first try ran out at 73 s: two periods are left, where one period's deadline had none.
      {"after a first try of 73 s", kSoakClock, seconds(74), seconds(29)},
      {"the cap bounds it", {seconds(3600), 3, seconds(30)}, seconds(0), seconds(300)},
      {"nothing left", kSoakClock, seconds(120), seconds(0)},
      {"no clock: the configured main time",
       {},
       seconds(10),
       seconds(48),
       {.main_time = seconds(60), .cap = seconds(300)}},
      {"no clock and no main time: the cap", {}, seconds(400), seconds(300)},
  };
  for (const LastTryCase& row : cases) {
    EXPECT_EQ(LastTryDeadline(row.clock, row.settings, row.spent), row.deadline) << row.name;
  }
}

// What is left of the budget must cover load, replay and the least thinking time, which is the
// smaller of kShortestRetry and the cap. The slow engine needs 20 + 2 + 5 = 27 s, and 103 - 67 =
// 36 s is enough. This asks for less than the full period that FirstTryDeadline keeps back.
TEST(RetryFits, WhenANewEngineCanLoadReplayAndThinkInWhatIsLeft) {
  struct FitCase {
    const char* name;
    ClockReading clock;
    RetryCost retry;
    milliseconds spent;
    bool fits;
    DeadlineSettings settings = kCap300;
  };
  // Without a clock or a configured main time there is no budget to run out, so a second try fits
  // even after 1000 s.
  const FitCase cases[] = {
      {"a quick engine with two periods left", kSoakClock, kQuickEngine, seconds(74), true},
      {"a slow engine after its shortened first try", kSoakClock, kSlowEngine, seconds(67), true},
      // 103 - 80 = 23 s is less than 20 + 2 + 5.
      {"a slow engine with too little left", kSoakClock, kSlowEngine, seconds(80), false},
      {"the clock has run out", {seconds(30), 1, seconds(15)}, kQuickEngine, seconds(43), false},
      {"no clock: always", {}, kSlowEngine, seconds(1000), true},
      // The least thinking time is the cap of 1 s: 10 - 2 - 1 = 7 s is room for 2 s + 1 s.
      {"a short cap needs less",
       {seconds(10), 0, seconds(0)},
       kQuickEngine,
       seconds(1),
       true,
       {.cap = seconds(1)}},
      {"three seconds of main time leave none",
       {seconds(3), 0, seconds(0)},
       kQuickEngine,
       seconds(1),
       false,
       {.cap = seconds(1)}},
  };
  for (const FitCase& row : cases) {
    EXPECT_EQ(RetryFits(row.clock, row.settings, row.spent, row.retry), row.fits) << row.name;
  }
}

// Whatever the clock and the engine, a first try that was cut short leaves a second try that
// fits and thinks at least as long as it was kept.
TEST(FirstTryDeadline, ASecondTryAfterAShortenedFirstOneAlwaysFits) {
  // Main time and period length are set in each of these, because the loop below dereferences
  // both.
  const ClockReading clocks[] = {kSoakClock,
                                 {seconds(30), 1, seconds(15)},
                                 {seconds(0), 5, seconds(30)},
                                 {seconds(100), 0, seconds(0)},
                                 {seconds(600), 3, seconds(30)}};
  // The longest load exceeds every period length above, so the pairs include first tries that are
  // shortened and clocks with no room for a second.
  const milliseconds loads[] = {milliseconds(0), milliseconds(50), seconds(1), seconds(20),
                                seconds(45)};
  for (const ClockReading& clock : clocks) {
    for (const milliseconds load : loads) {
      const RetryCost retry{.load_time = load};
      const milliseconds first = FirstTryDeadline(clock, kCap300, {}, retry);
      // Not cut short, or the only try, with everything the clock has.
      if (first == MoveDeadline(clock, kCap300) || first == LastTryDeadline(clock, kCap300, {})) {
        // Five periods of 30 s show the first reason: the usual 28 s leaves room for each load.
        // With 30 s, one period of 15 s and a 20 s load, only 43 - 37 = 6 s would remain, so one
        // try gets all 43 s.
        continue;
      }
      SCOPED_TRACE(::testing::Message() << "main " << clock.main_time_left->count() << " ms, load "
                                        << load.count() << " ms");
      EXPECT_TRUE(RetryFits(clock, kCap300, first, retry));
      // Before the new engine can think, the first try, the load and the replay have used up time.
      // For kSoakClock and a 20 s load that is 66 + 20 + 2 = 88 s, which leaves 103 - 88 = 15 s,
      // exactly the period kept.
      const milliseconds second = LastTryDeadline(clock, kCap300, first + load + retry.replay);
      // A clock without periods has a length of zero, and a comparison with zero would prove
      // nothing, so kShortestRetry takes its place.
      const milliseconds kept = *clock.period_length > milliseconds::zero()
                                    ? *clock.period_length
                                    : milliseconds(kShortestRetry);
      EXPECT_GE(second, kept);
    }
  }
}

// What the engine is told agrees with its time settings (the period less 5 s as they give it)
// and always leaves the deadline at least a second beyond everything the engine may spend.
TEST(TimeLeftToTell, AgreesWithTheTimeSettingsAndStaysASecondInsideTheDeadline) {
  // Time spent is not split between main time and period: with 10 s of main time and 12 s spent,
  // the whole 12 s comes off the settings' period, 25 - 12 = 13 s.
  struct TellCase {
    const char* name;
    ClockReading clock;
    seconds settings_period;
    milliseconds deadline;
    milliseconds spent;
    // Seconds left, then periods left, with zero periods while main time lasts. Empty when the
    // main time or the number of periods is unknown, or the period length in byo-yomi.
    std::optional<StageLeft> told;
  };
  // In main time the deadline must also hold one settings period and 1 s: 125 - 2 = 123 s fits
  // under 153 - 25 - 1 = 127 s, but a deadline of 100 s allows only 100 - 25 - 1 = 74 s. In
  // byo-yomi the limit is the deadline less 1 s, so a deadline of 1 s leaves zero.
  const TellCase cases[] = {
      {"in main time: less the network margin",
       {seconds(125), 3, seconds(30)},
       seconds(25),
       seconds(153),
       seconds(0),
       StageLeft{123, 0}},
      {"what was spent is taken off",
       {seconds(125), 3, seconds(30)},
       seconds(25),
       seconds(133),
       seconds(20),
       StageLeft{103, 0}},
      {"main time and the next period within a shortened deadline",
       {seconds(125), 3, seconds(30)},
       seconds(25),
       seconds(100),
       seconds(0),
       StageLeft{74, 0}},
      {"main time alone, a first try keeping room for a second",
       {seconds(60), 0, seconds(0)},
       seconds(0),
       seconds(51),
       seconds(0),
       StageLeft{50, 0}},
      {"main time spent: the settings' period less what was spent",
       {seconds(10), 3, seconds(30)},
       seconds(25),
       seconds(26),
       seconds(12),
       StageLeft{13, 3}},
      {"in byo-yomi",
       {seconds(0), 2, seconds(30)},
       seconds(25),
       seconds(23),
       seconds(5),
       StageLeft{20, 2}},
      {"a fraction of a second spent takes nothing off",
       {seconds(0), 2, seconds(30)},
       seconds(25),
       seconds(28),
       milliseconds(300),
       StageLeft{25, 2}},
      {"a configured period below the game's",
       {seconds(0), 2, seconds(30)},
       seconds(10),
       seconds(28),
       seconds(0),
       StageLeft{10, 2}},
      {"10 s periods",
       {seconds(0), 3, seconds(10)},
       seconds(5),
       seconds(8),
       seconds(0),
       StageLeft{5, 3}},
      {"5 s periods: what the deadline allows",
       {seconds(0), 3, seconds(5)},
       seconds(0),
       seconds(3),
       seconds(0),
       StageLeft{2, 3}},
      {"3 s periods: nothing",
       {seconds(0), 1, seconds(3)},
       seconds(3),
       seconds(1),
       seconds(0),
       StageLeft{0, 1}},
      {"main time unknown",
       {nullopt, 2, seconds(30)},
       seconds(25),
       seconds(28),
       seconds(0),
       nullopt},
      {"periods left unknown",
       {seconds(125), nullopt, seconds(30)},
       seconds(25),
       seconds(153),
       seconds(0),
       nullopt},
      {"in byo-yomi, period unknown",
       {seconds(0), 2, nullopt},
       seconds(25),
       seconds(28),
       seconds(0),
       nullopt},
  };
  for (const TellCase& row : cases) {
    // Comparing optionals keeps nothing to tell apart from a told time of zero, which the row with
    // 3 s periods expects.
    EXPECT_EQ(TimeLeftToTell(row.clock, row.settings_period, row.deadline, row.spent), row.told)
        << row.name;
  }
}

}  // namespace
}  // namespace orvex::rtgame
