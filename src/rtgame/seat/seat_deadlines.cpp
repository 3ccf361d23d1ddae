/*
 * Turns an order's settings, a start time and an engine into the inputs of the move deadline
 * rules.
 */
#include "rtgame/seat/seat_deadlines.h"

namespace orvex::rtgame {

std::chrono::milliseconds SpentOn(Clock::time_point start) {
  return std::chrono::duration_cast<std::chrono::milliseconds>(Clock::now() - start);
}

DeadlineSettings Deadlines(const EngineOrder& order) {
  return {.main_time = std::chrono::seconds(order.settings.main_time_cap),
          .cap = order.settings.move_deadline_cap};
}

RetryCost RetryCostOf(const gtp::GTPClient& engine) {
  // Without a measured load time, only the replay's 2 s are counted.
  return {.load_time = engine.LoadTime().value_or(std::chrono::milliseconds::zero())};
}

}  // namespace orvex::rtgame
