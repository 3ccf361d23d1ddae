#pragma once

#include <cstdint>
#include <map>
#include <optional>
#include <string>

#include "config/config.h"

namespace orvex::rtgame::core {

/// The engine's win rate (0 to 1) for each of the bot's moves in the game in progress, by move
/// number; none for a move the engine gave no analysis of. A move judged again (the engine asked
/// once more for it) takes its place.
using WinRates = std::map<int64_t, std::optional<double>>;

/// The operator's resign policy: resign once the engine's win rate for the bot has stayed below
/// a threshold for a number of the bot's moves in a row, and the move is late enough. A move
/// without analysis breaks the run, so an engine that gives none is never resigned by it.
///
/// Judges the bot's move `move_number` (in `win_rates`) on the run of low moves up to it, later
/// moves (left from before an older "init" set the game back) aside. Returns why the game is to
/// be resigned, or none.
std::optional<std::string> PolicyResignation(const config::AnalysisSettings& settings,
                                             const WinRates& win_rates, int64_t move_number);

}  // namespace orvex::rtgame::core
