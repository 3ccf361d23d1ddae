#pragma once

// A game that has ended, as the play client hands it to the archive.

#include <chrono>
#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "go/colour.h"
#include "go/ending.h"
#include "go/point.h"

namespace orvex::archive {

/// How a game ended, as the record of the game says it.
using Ending = sgf::Ending;

/// The word an index line and the metrics use for `ending`: "resign", "count", "time", "left".
std::string_view EndingName(Ending ending);

/// Who, on the bot's side, gave a game up: the engine itself (or nobody), the watchdog after the
/// engine missed its move deadline, or the operator's resign policy.
enum class GivenUpBy {
  kEngine,
  kWatchdog,
  kResignPolicy,
};

/// The word an index line uses for `by`: "watchdog" or "policy"; empty for kEngine.
std::string_view GivenUpByName(GivenUpBy by);

/// The engine's view of one of the bot's moves, as the summary of a game takes it.
struct AnalysedMove {
  /// For the bot, 0 to 1.
  double win_rate = 0;
  std::optional<double> score_lead;
};

/// What the engine thought over a game, from the bot's analysed moves.
struct AnalysisSummary {
  int64_t moves = 0;
  double first_win_rate = 0;
  double last_win_rate = 0;
  double lowest_win_rate = 0;
  /// The last analysed move's, when the engine gave one there.
  std::optional<double> last_score_lead;

  bool operator==(const AnalysisSummary&) const = default;
};

/// The summary of the analysed moves `moves`, in the order played; none without any.
std::optional<AnalysisSummary> Summarise(std::span<const AnalysedMove> moves);

/// Everything a saved game holds. Moves are in the order played, passes as X = Y = -1; the
/// handicap stones are set up before the first move.
struct FinishedGame {
  /// The platform's room of the game; with `started` it names the game.
  std::string room;
  /// When the game began, as the platform says, so a game resumed after a restart keeps it.
  std::chrono::system_clock::time_point started;
  std::chrono::system_clock::time_point ended;
  int32_t board_size = 19;
  double komi = 7.5;
  std::vector<sgf::Stone> handicap_stones;
  std::string black_name;
  std::string white_name;
  /// The colour our engine played.
  sgf::Colour own_colour = sgf::Colour::kBlack;
  /// The result in SGF form: "B+R", "W+3.5", "B+T", "Void".
  std::string result;
  Ending ending = Ending::kCount;
  GivenUpBy given_up_by = GivenUpBy::kEngine;
  std::vector<sgf::Stone> moves;
  /// The comment on each move, in the order of `moves` (the engine's analysis of the bot's
  /// moves); empty for a move without one. It may be shorter than `moves`.
  std::vector<std::string> comments;
  /// What the engine thought of the bot's moves; none when no move was analysed.
  std::optional<AnalysisSummary> analysis;
  /// The command line of the engine that played; empty when none was known.
  std::string engine;
};

}  // namespace orvex::archive
