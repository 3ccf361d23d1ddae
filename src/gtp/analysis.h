#pragma once

// The analysis an engine reports while it thinks about its move ("kata-genmove_analyze" and
// "lz-genmove_analyze"), read from the text of the answer. Free of any I/O.

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "utils/result.h"

namespace orvex::gtp {

/// Whose analysis command an engine speaks; they differ in the command's name and in the scale
/// of the win rate (KataGo 0 to 1, Leela Zero 0 to 10000).
enum class AnalysisDialect { kKataGo, kLeelaZero };

/// The command that asks for a move with analysis in `dialect`.
std::string_view AnalyzeCommandName(AnalysisDialect dialect);

/// What the engine thinks of one candidate move, from the side to move's point of view.
struct Analysis {
  std::string move;
  int64_t visits = 0;
  /// 0 to 1, whatever scale the engine wrote.
  double win_rate = 0;
  /// Points the side to move leads by; only some engines say.
  std::optional<double> score_lead;
  /// The principal variation, starting with `move`.
  std::vector<std::string> pv;

  bool operator==(const Analysis&) const = default;
};

/// The engine's judgement of the position for people: "win rate 45.2%, score lead -3.5" (no
/// score lead when the engine gave none).
std::string JudgementText(const Analysis& analysis);

/// The analysis in one line for people, from the side to move's point of view: "win rate 45.2%,
/// score lead -3.5, 1200 visits, line D4 Q16 C3" (no score lead when the engine gave none, no
/// line when it gave no variation).
std::string AnalysisText(const Analysis& analysis);

/// Reads back a text written by AnalysisText (the comment of a saved move); none when the text
/// is not one. The move is the line's first, when it has a line.
std::optional<Analysis> ReadAnalysisText(std::string_view text);

/// The candidates of one report line ("info move D4 visits 10 winrate ... pv D4 Q16 info move
/// ..."), best first as the engine lists them. A candidate without a move, visits or a win rate,
/// or with a number that does not read, is left out; unknown keys are skipped.
std::vector<Analysis> ParseInfoLine(std::string_view line, AnalysisDialect dialect);

/// The answer to an analysing move command: the move of its closing "play" line ("D4", "pass",
/// "resign"), and the engine's view of that move from its last report line.
struct AnalyzedMove {
  std::string move;
  std::optional<Analysis> analysis;
};

/// Reads the gathered answer of an analysing move command ("=" line, report lines, "play X").
/// An answer that is a failure ("? ...") fails as ClassifyAnswer says; one without a "play" line
/// fails with "ERROR: Unrecognized answer: <gathered>".
utils::Result<AnalyzedMove> ReadAnalyzedAnswer(std::string_view gathered, AnalysisDialect dialect);

/// The gathered answer as it stands when it is a success ("=" first), for reading by
/// ReadAnalyzedAnswer; anything else is classified as ClassifyAnswer does.
utils::Result<std::string> KeepSuccessfulAnswer(std::string_view gathered);

}  // namespace orvex::gtp
