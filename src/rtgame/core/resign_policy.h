#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

#include "config/config.h"

namespace orvex::rtgame::core {

/// The operator's resign policy: resign once the engine's win rate for the bot has stayed below
/// a threshold for a number of the bot's moves in a row, and the move is late enough. A move
/// without analysis breaks the run, so an engine that gives none is never resigned by it.
///
/// It remembers the run of one game at a time; a move of another game starts a new run, and a
/// move judged again (the engine asked once more for it) replaces its first judgement.
class ResignPolicy {
 public:
  /// Takes the win rate (0 to 1; none without analysis) of the bot's move numbered
  /// `move_number` in `game`. Returns why the game is to be resigned, or none.
  std::optional<std::string> Judge(const config::AnalysisSettings& settings, std::string_view game,
                                   int64_t move_number, std::optional<double> win_rate);

 private:
  std::string game_;
  int64_t last_move_ = -1;
  int64_t run_before_last_ = 0;  // the run before the last judged move
  int64_t run_ = 0;
};

}  // namespace orvex::rtgame::core
