#include "rtgame/core/resign_policy.h"

#include <fmt/format.h>

namespace orvex::rtgame::core {

std::optional<std::string> ResignPolicy::Judge(const config::AnalysisSettings& settings,
                                               std::string_view game, int64_t move_number,
                                               std::optional<double> win_rate) {
  if (game != game_) {
    game_ = std::string(game);
    last_move_ = -1;
    run_ = 0;
  }
  if (move_number != last_move_) run_before_last_ = run_;
  last_move_ = move_number;
  const double threshold = settings.ResignBelowWinRate;
  const bool low = threshold > 0 && win_rate && *win_rate < threshold;
  run_ = low ? run_before_last_ + 1 : 0;
  if (!low || run_ < settings.ResignAfterMoves || move_number < settings.ResignNotBeforeMove) {
    return std::nullopt;
  }
  return fmt::format(
      "the engine's win rate for the bot has been below {:.1f}% for {} of its moves in a row "
      "(now {:.1f}% at move {}): resigning the game",
      threshold * 100, run_, *win_rate * 100, move_number);
}

}  // namespace orvex::rtgame::core
