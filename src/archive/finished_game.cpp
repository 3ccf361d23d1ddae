/*
 * Turns the way a game ended into fixed words and condenses the engine's per-move judgements into
 * one summary.
 */
#include "archive/finished_game.h"

#include <algorithm>

namespace orvex::archive {

std::string_view EndingName(Ending ending) {
  switch (ending) {
    case Ending::kResignation:
      return "resign";
    case Ending::kCount:
      return "count";
    case Ending::kTime:
      return "time";
    case Ending::kOpponentLeft:
      return "left";
  }
  // Reached only by a value outside the enumerators, as each of them returns above.
  return "unknown";
}

std::string_view GivenUpByName(GivenUpBy by) {
  switch (by) {
    case GivenUpBy::kEngine:
      return "";
    case GivenUpBy::kWatchdog:
      return "watchdog";
    case GivenUpBy::kResignPolicy:
      return "policy";
  }
  return "";
}

std::optional<AnalysisSummary> Summarise(std::span<const AnalysedMove> moves) {
  if (moves.empty()) return std::nullopt;
  // The empty case has to be gone by here, since front, back and the minimum all need an element.
  // Win rates 0.6, 0.4, 0.5 give first 0.6, last 0.5 and lowest 0.4.
  const auto lowest = std::ranges::min_element(moves, {}, &AnalysedMove::win_rate);
  return AnalysisSummary{.moves = static_cast<int64_t>(moves.size()),
                         .first_win_rate = moves.front().win_rate,
                         .last_win_rate = moves.back().win_rate,
                         .lowest_win_rate = lowest->win_rate,
                         .last_score_lead = moves.back().score_lead};
}

}  // namespace orvex::archive
