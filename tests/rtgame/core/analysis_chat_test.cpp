/*
 * Checks the chat line that tells an engine's view of a move, and how often such a line goes out.
 * AnalysisChatLine turns one analysis into text, while AnalysisChat decides through LineFor
 * whether a move gets that text, going by the time of the last line. StartOver has to be called
 * between games, or the pacing of the old game carries over into the next.
 */
#include "rtgame/core/analysis_chat.h"

#include <gtest/gtest.h>

#include <optional>
#include <string>
#include <vector>

namespace orvex::rtgame::core {
namespace {

using namespace std::chrono_literals;
using Clock = AnalysisChat::Clock;

// Braced initialisers run in order, so `move` copies the front of `pv` before the last member
// moves the vector away.
gtp::Analysis View(double win_rate, std::optional<double> score_lead, std::vector<std::string> pv) {
  return {.move = pv.empty() ? "D4" : pv.front(),
          .visits = 1200,
          .win_rate = win_rate,
          .score_lead = score_lead,
          .pv = std::move(pv)};
}

TEST(AnalysisChatLine, SaysTheWinRateTheScoreLeadAndAShortLine) {
  struct LineCase {
    const char* name;
    gtp::Analysis analysis;
    std::string line;
  };
  // The win rate is a fraction shown as a percentage with one decimal (0.452 becomes 45.2%). The
  // lead keeps its sign even at zero, and a part the engine did not give is left out along with
  // its comma.
  const LineCase cases[] = {
      {"everything", View(0.452, -3.5, {"D4", "Q16", "C3"}),
       "Orvex: win rate 45.2%, score lead -3.5, expects D4 Q16 C3"},
      {"a lead is signed", View(0.9, 12.34, {"pass"}),
       "Orvex: win rate 90.0%, score lead +12.3, expects pass"},
      {"no score lead from the engine", View(0.5, std::nullopt, {"K10", "K11"}),
       "Orvex: win rate 50.0%, expects K10 K11"},
      {"no variation", View(0.031, 0.0, {}), "Orvex: win rate 3.1%, score lead +0.0"},
      {"a long variation is cut to five moves",
       View(1, std::nullopt, {"A1", "B2", "C3", "D4", "E5", "F6", "G7"}),
       "Orvex: win rate 100.0%, expects A1 B2 C3 D4 E5"},
  };
  for (const LineCase& row : cases) {
    EXPECT_EQ(AnalysisChatLine(row.analysis), row.line) << row.name;
  }
}

// One analysed move as the pacing sees it: when it was sent, whether a game started before it,
// and whether it gets a line.
struct Step {
  Clock::duration at;
  bool new_game = false;
  bool line = false;
};

TEST(AnalysisChat, ALineGoesOutOnlyWhenTheLastOneIsAtLeastTheIntervalOld) {
  struct PaceCase {
    const char* name;
    Clock::duration interval;
    std::vector<Step> steps;
  };
  // An age equal to the interval is enough. With 30 s, lines go out at 0 and 30; 45 is only 15 s
  // after the last line, and 61 is 31 s after it. An interval of zero means no line, even for a
  // new game.
  const PaceCase cases[] = {
      {"off: never", 0s, {{0s, false, false}, {100s, false, false}, {1h, true, false}}},
      {"the first move of a game, then one per interval",
       30s,
       {{0s, false, true},
        {10s, false, false},
        {29s, false, false},
        {30s, false, true},
        {45s, false, false},
        {61s, false, true}}},
      {"moves without a line do not push the next one back",
       10s,
       {{0s, false, true}, {9s, false, false}, {10s, false, true}, {19s, false, false}}},
      {"a new game starts the pacing over",
       60s,
       {{0s, false, true}, {5s, true, true}, {20s, false, false}, {30s, true, true}}},
  };
  const Clock::time_point start = Clock::now();
  const gtp::Analysis analysis = View(0.452, -3.5, {"D4"});
  for (const PaceCase& row : cases) {
    AnalysisChat chat;
    for (const Step& step : row.steps) {
      if (step.new_game) chat.StartOver();
      // The time is passed in, so an hour of play is tested without waiting.
      const std::optional<std::string> line = chat.LineFor(analysis, row.interval, start + step.at);
      EXPECT_EQ(line.has_value(), step.line)
          << row.name << ", at "
          << std::chrono::duration_cast<std::chrono::seconds>(step.at).count() << " s";
      // Without a line value_or supplies the expected text itself, so this check only bites when a
      // line was given.
      EXPECT_EQ(line.value_or(AnalysisChatLine(analysis)), AnalysisChatLine(analysis)) << row.name;
    }
  }
}

}  // namespace
}  // namespace orvex::rtgame::core
