#include "rtgame/seat/move_deadline.h"

#include <algorithm>

namespace orvex::rtgame {

namespace {

using std::chrono::milliseconds;

// Periods this short get time settings of 0 s or the whole period.
constexpr std::chrono::seconds kShortestToldPeriod{5};

// One byo-yomi period when the game has periods and the colour still has one left; else zero.
milliseconds UsablePeriod(const ClockReading& clock) {
  const bool has_periods = clock.period_length && *clock.period_length > milliseconds::zero();
  const bool has_one_left = !clock.periods_left || *clock.periods_left > 0;
  return has_periods && has_one_left ? *clock.period_length : milliseconds::zero();
}

// The time before the colour loses a period or the game: its main time left and one period.
// None when the clock shows no time at all, as in a game without a clock.
std::optional<milliseconds> TimeOnTheClock(const ClockReading& clock) {
  const milliseconds main_left =
      std::max(clock.main_time_left.value_or(milliseconds::zero()), milliseconds::zero());
  const milliseconds time = main_left + UsablePeriod(clock);
  if (time <= milliseconds::zero()) return std::nullopt;
  return time;
}

// Every byo-yomi period the colour has left; one when the number left is not known.
milliseconds AllPeriods(const ClockReading& clock) {
  const milliseconds period = UsablePeriod(clock);
  if (!clock.periods_left) return period;
  return period * std::max<int64_t>(*clock.periods_left, 0);
}

milliseconds Margin(const DeadlineSettings& settings) {
  return std::max(settings.network_margin, milliseconds(kNetworkMargin));
}

milliseconds Capped(milliseconds time, const DeadlineSettings& settings) {
  return std::min(time, milliseconds(settings.cap));
}

// The least time a second try thinks: kShortestRetry, or the cap when that is shorter.
milliseconds ShortestThinking(const DeadlineSettings& settings) {
  return Capped(kShortestRetry, settings);
}

// What a second try is kept for thinking when the first try is planned: a period while the
// clock has one, else the least thinking time.
milliseconds KeptForThinking(const ClockReading& clock, const DeadlineSettings& settings) {
  const milliseconds period = UsablePeriod(clock);
  return period > milliseconds::zero() ? Capped(period, settings) : ShortestThinking(settings);
}

}  // namespace

std::optional<milliseconds> TimeBudget(const ClockReading& clock, const DeadlineSettings& settings,
                                       milliseconds spent) {
  const milliseconds main_left =
      std::max(clock.main_time_left.value_or(milliseconds::zero()), milliseconds::zero());
  milliseconds time = main_left + AllPeriods(clock);
  if (time <= milliseconds::zero()) time = settings.main_time;
  if (time <= milliseconds::zero()) return std::nullopt;
  return std::max(time - Margin(settings) - spent, milliseconds::zero());
}

milliseconds FirstTryDeadline(const ClockReading& clock, const DeadlineSettings& settings,
                              milliseconds spent, const RetryCost& retry) {
  const milliseconds deadline = MoveDeadline(clock, settings, spent);
  const std::optional<milliseconds> budget = TimeBudget(clock, settings, spent);
  if (!budget) return deadline;
  const milliseconds kept = KeptForThinking(clock, settings);
  const milliseconds shortened = *budget - retry.load_time - retry.replay - kept;
  // No second try can fit: the only try gets everything the clock has left.
  if (shortened < kept) return LastTryDeadline(clock, settings, spent);
  return std::min(deadline, shortened);
}

milliseconds LastTryDeadline(const ClockReading& clock, const DeadlineSettings& settings,
                             milliseconds spent) {
  const std::optional<milliseconds> budget = TimeBudget(clock, settings, spent);
  if (!budget) return MoveDeadline(clock, settings, spent);
  return Capped(*budget, settings);
}

bool RetryFits(const ClockReading& clock, const DeadlineSettings& settings, milliseconds spent,
               const RetryCost& retry) {
  const std::optional<milliseconds> budget = TimeBudget(clock, settings, spent);
  if (!budget) return true;
  return *budget >= retry.load_time + retry.replay + ShortestThinking(settings);
}

milliseconds MoveDeadline(const ClockReading& clock, const DeadlineSettings& settings,
                          milliseconds spent) {
  std::optional<milliseconds> time = TimeOnTheClock(clock);
  if (!time && settings.main_time > std::chrono::seconds::zero()) time = settings.main_time;
  if (!time) return settings.cap;
  return Capped(std::max(*time - Margin(settings) - spent, milliseconds::zero()), settings);
}

std::optional<StageLeft> TimeLeftToTell(const ClockReading& clock,
                                        std::chrono::seconds settings_period, milliseconds deadline,
                                        milliseconds spent_on_move) {
  if (!clock.main_time_left || !clock.periods_left) return std::nullopt;
  // Whole seconds, as the engine is told: the milliseconds between reading the clock and asking
  // must not cost it a second. The deadline still bounds what it is told.
  const milliseconds spent = std::chrono::floor<std::chrono::seconds>(spent_on_move);
  const milliseconds allowed = deadline - milliseconds(kToldTimeMargin);
  const auto whole_seconds = [](milliseconds time) {
    return std::max<int64_t>(std::chrono::floor<std::chrono::seconds>(time).count(), 0);
  };
  const milliseconds main_left = *clock.main_time_left - spent;
  if (main_left > milliseconds::zero()) {
    const milliseconds next_period =
        UsablePeriod(clock) > milliseconds::zero() ? milliseconds(settings_period) : milliseconds{};
    const milliseconds told = std::min(main_left - kNetworkMargin, allowed - next_period);
    return StageLeft{whole_seconds(told), 0};
  }
  if (!clock.period_length) return std::nullopt;
  const bool settings_usable = *clock.period_length > kShortestToldPeriod;
  const milliseconds told =
      settings_usable ? std::min(milliseconds(settings_period) - spent, allowed) : allowed;
  return StageLeft{whole_seconds(told), *clock.periods_left};
}

}  // namespace orvex::rtgame
