/*
 * Checks how the text an engine answers becomes a move that can be sent, or none. ChooseMove reads
 * the vertex, tries it on the current board and refuses what the rules forbid. BoardAfter builds
 * that board from a list of stones.
 */
#include "rtgame/core/move_choice.h"

#include <gtest/gtest.h>

#include <optional>
#include <string>
#include <vector>

#include "go/kifu.h"

namespace orvex::rtgame::core {
namespace {

constexpr int32_t kSize = 9;

// A 9x9 board with `moves` played in order.
sgf::Position BoardAfter(const std::vector<sgf::Stone>& moves) {
  sgf::Position board(kSize);
  // A setup move that is not legal fails the test here instead of silently leaving the board a
  // stone short.
  for (const sgf::Stone& move : moves) EXPECT_TRUE(sgf::PlayIfLegal(board, move));
  return board;
}

// Black takes a ko at (2, 2) by capturing the white stone at (1, 2) (the vertex B7).
const std::vector<sgf::Stone> kKoTaken = {
    {0, 2, sgf::Colour::kBlack}, {2, 1, sgf::Colour::kWhite}, {1, 1, sgf::Colour::kBlack},
    {3, 2, sgf::Colour::kWhite}, {1, 3, sgf::Colour::kBlack}, {2, 3, sgf::Colour::kWhite},
    {6, 6, sgf::Colour::kBlack}, {1, 2, sgf::Colour::kWhite}, {2, 2, sgf::Colour::kBlack},
};
// Black stones beside the corner A9.
const std::vector<sgf::Stone> kCornerClosed = {{1, 0, sgf::Colour::kBlack},
                                               {0, 1, sgf::Colour::kBlack}};

TEST(ChooseMove, TakesOnlyMovesTheBoardCanTake) {
  struct Case {
    std::string name;
    std::string answer;
    std::vector<sgf::Stone> played;
    MoveChoice choice;
    std::optional<ChosenMove> expected;
  };
  // `late` matters only for an answer without a vertex: early in the game it gives no move, late
  // it gives a pass.
  const MoveChoice black{.size = kSize, .colour = sgf::Colour::kBlack, .late = false};
  const MoveChoice white{.size = kSize, .colour = sgf::Colour::kWhite, .late = false};
  const MoveChoice late_black{.size = kSize, .colour = sgf::Colour::kBlack, .late = true};
  // Rows count from the top and columns skip the letter I. On 9 lines D4 is x 3, y 9 - 4 = 5, and
  // J is x 8, so K is off the board. A pass is (-1, -1). The engine's own text is kept beside the
  // move, as "A1 B2" shows, while a pass made up for it reads "PASS". In the ko rows White at B7
  // would recapture the stone that has just taken there, so only a move elsewhere is accepted.
  const std::vector<Case> cases = {
      {"a vertex", "D4", {}, black, ChosenMove{{3, 5, sgf::Colour::kBlack}, "D4"}},
      {"a vertex for white", "D4", {}, white, ChosenMove{{3, 5, sgf::Colour::kWhite}, "D4"}},
      {"lower case", "j9", {}, black, ChosenMove{{8, 0, sgf::Colour::kBlack}, "j9"}},
      {"the first of several vertices",
       "A1 B2",
       {},
       black,
       ChosenMove{{0, 8, sgf::Colour::kBlack}, "A1 B2"}},
      {"a pass", "pass", {}, black, ChosenMove{{-1, -1, sgf::Colour::kBlack}, "pass"}},
      {"no vertex early in the game", "", {}, black, std::nullopt},
      {"no vertex late in the game: a pass",
       "",
       {},
       late_black,
       ChosenMove{{-1, -1, sgf::Colour::kBlack}, "PASS"}},
      {"words early in the game", "I give up", {}, black, std::nullopt},
      {"words late in the game: a pass",
       "unknown",
       {},
       late_black,
       ChosenMove{{-1, -1, sgf::Colour::kBlack}, "PASS"}},
      {"a row off the board", "D10", {}, black, std::nullopt},
      {"a column off the board", "K1", {}, black, std::nullopt},
      {"row zero", "D0", {}, black, std::nullopt},
      {"an occupied point", "B9", kCornerClosed, white, std::nullopt},
      {"a suicide", "A9", kCornerClosed, white, std::nullopt},
      {"the same corner for the colour that surrounds it", "A9", kCornerClosed, black,
       ChosenMove{{0, 0, sgf::Colour::kBlack}, "A9"}},
      {"a ko retake", "B7", kKoTaken, white, std::nullopt},
      {"a move elsewhere while the ko is on", "H2", kKoTaken, white,
       ChosenMove{{7, 7, sgf::Colour::kWhite}, "H2"}},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(ChooseMove(c.answer, BoardAfter(c.played), c.choice), c.expected) << c.name;
  }
}

}  // namespace
}  // namespace orvex::rtgame::core
