/*
 * Checks what is kept of a finished record: the moves without the bot's own passes, a comment for
 * each kept move, and the analyses that belong to kept moves. A case gives the record, the
 * analyses by move number and the bot's colour, then the three lists expected from MovesToSave.
 */
#include "rtgame/core/saved_moves.h"

#include <gtest/gtest.h>

#include <map>
#include <string>
#include <vector>

namespace orvex::rtgame::core {
namespace {

constexpr sgf::Stone kBlackD4{3, 15, sgf::Colour::kBlack};
constexpr sgf::Stone kWhiteQ16{15, 3, sgf::Colour::kWhite};
// A pass has no point on the board and carries -1 for both coordinates.
constexpr sgf::Stone kBlackPass{-1, -1, sgf::Colour::kBlack};
constexpr sgf::Stone kWhitePass{-1, -1, sgf::Colour::kWhite};
constexpr sgf::Stone kBlackC3{2, 16, sgf::Colour::kBlack};

// The line must hold at least one move, since its first becomes the analysed move. Braced
// initialisers run in order, so that move is copied before pv is moved from.
gtp::Analysis Judged(double win_rate, std::vector<std::string> pv) {
  return {.move = pv.front(),
          .visits = 100,
          .win_rate = win_rate,
          .score_lead = std::nullopt,
          .pv = std::move(pv)};
}

TEST(MovesToSave, LeavesOutOwnPassesAndCommentsAnalysedMoves) {
  const gtp::Analysis first = Judged(0.5, {"D4"});
  const gtp::Analysis third = Judged(0.25, {"C3", "D3"});
  struct Case {
    std::string name;
    std::vector<sgf::Stone> record;
    std::map<int64_t, gtp::Analysis> analyses;
    std::optional<sgf::Colour> role;
    std::vector<sgf::Stone> moves;
    // Runs parallel to moves; a move without analysis has an empty comment, so the indexes still
    // match.
    std::vector<std::string> comments;
    // Holds no gaps, so it can be shorter than moves and cannot be matched to them by index.
    std::vector<gtp::Analysis> analysed;
  };
  const std::vector<Case> cases = {
      {"an empty record", {}, {}, sgf::Colour::kBlack, {}, {}, {}},
      {"no analysis: every move with an empty comment",
       {kBlackD4, kWhiteQ16},
       {},
       sgf::Colour::kBlack,
       {kBlackD4, kWhiteQ16},
       {"", ""},
       {}},
      {"analyses by move number from 1",
       {kBlackD4, kWhiteQ16, kBlackC3},
       {{1, first}, {3, third}},
       sgf::Colour::kBlack,
       {kBlackD4, kWhiteQ16, kBlackC3},
       {"win rate 50.0%, 100 visits, line D4", "", "win rate 25.0%, 100 visits, line C3 D3"},
       {first, third}},
      {"the bot's own pass is left out with its analysis",
       {kBlackD4, kWhiteQ16, kBlackPass, kWhitePass},
       {{1, first}, {3, third}},
       sgf::Colour::kBlack,
       {kBlackD4, kWhiteQ16, kWhitePass},
       {"win rate 50.0%, 100 visits, line D4", "", ""},
       {first}},
      {"the opponent's pass is kept",
       {kBlackD4, kWhitePass, kBlackPass},
       {},
       sgf::Colour::kWhite,
       {kBlackD4, kBlackPass},
       {"", ""},
       {}},
      {"an analysis of a move not in the record is not saved",
       {kBlackD4},
       {{2, third}},
       sgf::Colour::kBlack,
       {kBlackD4},
       {""},
       {}},
  };
  for (const Case& c : cases) {
    const SavedMoves saved = MovesToSave(c.record, c.analyses, c.role);
    EXPECT_EQ(saved.moves, c.moves) << c.name;
    EXPECT_EQ(saved.comments, c.comments) << c.name;
    EXPECT_EQ(saved.analyses, c.analysed) << c.name;
  }
}

}  // namespace
}  // namespace orvex::rtgame::core
