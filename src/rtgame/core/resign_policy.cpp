/*
 * Decides whether the bot should resign by counting back from the judged move over consecutive low
 * win rates, and words the reason for it.
 */
#include "rtgame/core/resign_policy.h"

#include <fmt/format.h>

#include <iterator>

namespace orvex::rtgame::core {

std::optional<std::string> PolicyResignation(const config::AnalysisSettings& settings,
                                             const WinRates& win_rates, int64_t move_number) {
  const double threshold = settings.ResignBelowWinRate;
  // A threshold of zero or less turns the policy off, and a missing win rate is never low.
  const auto low = [threshold](const std::optional<double>& win_rate) {
    return threshold > 0 && win_rate && *win_rate < threshold;
  };
  const auto judged = win_rates.find(move_number);
  if (judged == win_rates.end() || !low(judged->second)) return std::nullopt;
  int64_t run = 0;
  // A reverse iterator points one element before its base, so std::next makes the run start at the
  // judged move itself. With a threshold of 0.05 and rates 0.20, 0.04, 0.03, the run is 2.
  for (auto move = std::make_reverse_iterator(std::next(judged));
       move != win_rates.rend() && low(move->second); ++move) {
    ++run;
  }
  if (run < settings.ResignAfterMoves || move_number < settings.ResignNotBeforeMove) {
    return std::nullopt;
  }
  return fmt::format(
      "the engine's win rate for the bot has been below {:.1f}% for {} of its moves in a row "
      "(now {:.1f}% at move {}): resigning the game",
      threshold * 100, run, *judged->second * 100, move_number);
}

}  // namespace orvex::rtgame::core
