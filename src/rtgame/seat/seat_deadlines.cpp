#include "rtgame/seat/seat_deadlines.h"

namespace orvex::rtgame {

std::chrono::milliseconds SpentOn(Clock::time_point start) {
  return std::chrono::duration_cast<std::chrono::milliseconds>(Clock::now() - start);
}

DeadlineSettings Deadlines(const EngineOrder& order) {
  return {.main_time = std::chrono::seconds(order.config.Game.MainTime),
          .cap = std::chrono::seconds(order.config.MoveDeadlineCap)};
}

RetryCost RetryCostOf(const gtp::GTPClient& engine) {
  return {.load_time = engine.LoadTime().value_or(std::chrono::milliseconds::zero())};
}

}  // namespace orvex::rtgame
