#pragma once

// The engine's view of the bot's moves as lines in the game's chat, paced by the operator.

#include <chrono>
#include <optional>
#include <string>

#include "gtp/analysis.h"

namespace orvex::rtgame::core {

/// The chat line of the engine's view of the bot's move: "Orvex: win rate 45.2%, score lead
/// -3.5, expects D4 Q16 C3", from the bot's point of view, with at most the first five moves of
/// the expected line; no score lead when the engine gave none, no line when it gave no variation.
std::string AnalysisChatLine(const gtp::Analysis& analysis);

/// Paces the chat lines of one game: a line goes out for an analysed move only when the last one
/// went out at least the interval before; the first analysed move of a game always gets one.
class AnalysisChat {
 public:
  using Clock = std::chrono::steady_clock;

  /// The line for `analysis` at `now`, or none when `interval` is zero (chat is off) or the last
  /// line of this game is younger than `interval`. A line returned counts as sent.
  std::optional<std::string> LineFor(const gtp::Analysis& analysis, Clock::duration interval,
                                     Clock::time_point now);
  /// A new game: its first analysed move gets a line, however recent the last one.
  void StartOver() { last_line_.reset(); }

 private:
  std::optional<Clock::time_point> last_line_;
};

}  // namespace orvex::rtgame::core
