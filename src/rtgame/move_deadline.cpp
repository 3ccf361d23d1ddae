#include "rtgame/move_deadline.h"

#include <algorithm>

namespace orvex::rtgame {

namespace {

using std::chrono::milliseconds;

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

}  // namespace

milliseconds MoveDeadline(const ClockReading& clock, const DeadlineSettings& settings,
                          milliseconds spent) {
  std::optional<milliseconds> time = TimeOnTheClock(clock);
  if (!time && settings.main_time > std::chrono::seconds::zero()) time = settings.main_time;
  if (!time) return settings.cap;
  const milliseconds margin = std::max(settings.network_margin, milliseconds(kNetworkMargin));
  return std::min(std::max(*time - margin - spent, milliseconds::zero()),
                  milliseconds(settings.cap));
}

std::optional<StageLeft> TimeLeftInStage(const ClockReading& clock, milliseconds spent) {
  if (!clock.main_time_left || !clock.periods_left) return std::nullopt;
  const milliseconds main_left = *clock.main_time_left - spent;
  if (main_left > milliseconds::zero()) {
    return StageLeft{std::chrono::duration_cast<std::chrono::seconds>(main_left).count(), 0};
  }
  if (!clock.period_length) return std::nullopt;
  return StageLeft{std::chrono::duration_cast<std::chrono::seconds>(*clock.period_length).count(),
                   *clock.periods_left};
}

}  // namespace orvex::rtgame
