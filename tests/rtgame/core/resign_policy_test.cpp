/*
 * Checks when a run of low win rates makes the bot resign, and the sentence that explains it. Each
 * case feeds its steps in order to one Game, which keeps the win rates by move number and hands
 * them to PolicyResignation with the settings. The result of a step therefore depends on the steps
 * before it, and their order in a case matters.
 */
#include "rtgame/core/resign_policy.h"

#include <gtest/gtest.h>

#include <optional>
#include <string>
#include <vector>

namespace orvex::rtgame::core {
namespace {

// One move of the bot as the policy sees it, and whether it must resign on it.
struct Step {
  std::string game;
  int64_t move = 0;
  // Empty for a move without analysis, which ends a run just as a rate at or above the threshold
  // does.
  std::optional<double> win_rate;
  bool resigns = false;
};

struct PolicyCase {
  std::string name;
  config::AnalysisSettings settings;
  std::vector<Step> steps;
};

// The comparison is strict, so below = 0 turns the policy off: not even a rate of 0.0 is less than
// 0.
config::AnalysisSettings Policy(double below, int64_t after, int64_t not_before) {
  return {.Interval = 50,
          .ResignBelowWinRate = below,
          .ResignAfterMoves = after,
          .ResignNotBeforeMove = not_before,
          .ChatInterval = 0};
}

// The win rates of one game's moves as the game state keeps them: a new game starts with none.
class Game {
 public:
  std::optional<std::string> Judge(const config::AnalysisSettings& settings, const Step& step) {
    if (step.game != game_) {
      game_ = step.game;
      win_rates_.clear();
    }
    // Assigning, not inserting, lets a second judgement of the same move replace the first.
    win_rates_[step.move] = step.win_rate;
    return PolicyResignation(settings, win_rates_, step.move);
  }

 private:
  std::string game_;
  WinRates win_rates_;
};

// Only moves up to the one being judged count. When the game goes back from move 5 to move 3, the
// rate of move 5 is still stored, but the run at move 3 is moves 1 and 3: two, not the three
// required. The limit on early resignation is inclusive and does not reset the run: with a limit
// of 40, low moves at 36 and 38 count, and move 40 resigns at once.
TEST(PolicyResignation, ResignsExactlyWhenTheRunIsLongEnoughAndLateEnough) {
  const std::vector<PolicyCase> cases = {
      {"off: never, however low",
       Policy(0, 1, 0),
       {{"g", 1, 0.0, false}, {"g", 3, 0.0, false}, {"g", 5, 0.0, false}}},
      {"three low moves in a row",
       Policy(0.1, 3, 0),
       {{"g", 1, 0.05, false}, {"g", 3, 0.05, false}, {"g", 5, 0.05, true}}},
      {"a move at the threshold is not low and breaks the run",
       Policy(0.1, 2, 0),
       {{"g", 1, 0.05, false}, {"g", 3, 0.1, false}, {"g", 5, 0.05, false}, {"g", 7, 0.0, true}}},
      {"a move without analysis breaks the run",
       Policy(0.1, 2, 0),
       {{"g", 1, 0.05, false}, {"g", 3, std::nullopt, false}, {"g", 5, 0.05, false}}},
      {"no analysis at all: never",
       Policy(0.5, 1, 0),
       {{"g", 1, std::nullopt, false}, {"g", 3, std::nullopt, false}}},
      {"not before the given move, then at once",
       Policy(0.2, 2, 40),
       {{"g", 36, 0.1, false}, {"g", 38, 0.1, false}, {"g", 40, 0.1, true}}},
      {"a new game starts a new run",
       Policy(0.2, 2, 0),
       {{"g", 1, 0.1, false}, {"h", 2, 0.1, false}, {"h", 4, 0.1, true}}},
      {"the same move judged again replaces its judgement",
       Policy(0.2, 2, 0),
       {{"g", 1, 0.1, false}, {"g", 3, 0.1, true}, {"g", 3, 0.5, false}, {"g", 3, 0.1, true}}},
      {"later moves, from before the game was set back, do not count",
       Policy(0.2, 3, 0),
       {{"g", 1, 0.1, false}, {"g", 3, 0.1, false}, {"g", 5, 0.1, true}, {"g", 3, 0.1, false}}},
      {"a single low move with a run of one", Policy(0.3, 1, 0), {{"g", 9, 0.29, true}}},
  };
  for (const PolicyCase& c : cases) {
    Game game;
    for (const Step& step : c.steps) {
      const auto why = game.Judge(c.settings, step);
      // Only the decision is compared here; the wording has its own test below.
      EXPECT_EQ(why.has_value(), step.resigns) << c.name << ", move " << step.move;
    }
  }
}

TEST(PolicyResignation, SaysWhy) {
  // Move 8 has no analysis, so the run is moves 10 and 12, both below 0.1: 2 in a row. Rates are
  // written as percentages with one decimal, 0.042 as 4.2%.
  EXPECT_EQ(PolicyResignation(Policy(0.1, 2, 0), {{8, std::nullopt}, {10, 0.08}, {12, 0.042}}, 12),
            "the engine's win rate for the bot has been below 10.0% for 2 of its moves in a row "
            "(now 4.2% at move 12): resigning the game");
}

}  // namespace
}  // namespace orvex::rtgame::core
