/*
 * Checks the two steps from the server's description of a finished game to its SGF result.
 * EndingOf looks for telltale words in the description, and ResultText joins an ending with the
 * winner, who is passed separately.
 */
#include "rtgame/core/game_end.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace orvex::rtgame::core {
namespace {

TEST(EndingOf, ReadsTheServersDescription) {
  struct Case {
    std::string name;
    std::string description;
    sgf::Ending expected;
  };
  // The words are tried in a fixed order: resignation, time, leaving. A text with two of them, as
  // in the last two rows, takes the earlier one, and a text with none, even an empty one, is a
  // count.
  const std::vector<Case> cases = {
      {"black wins by resignation", "黑中盘胜", sgf::Ending::kResignation},
      {"white wins on time", "白超时胜", sgf::Ending::kTime},
      {"the opponent left", "对手离开，白胜", sgf::Ending::kOpponentLeft},
      {"a count by points", "黑胜3.5目", sgf::Ending::kCount},
      {"a forced count", "强制数子-白胜", sgf::Ending::kCount},
      {"no description", "", sgf::Ending::kCount},
      {"resignation is read before time", "超时后中盘", sgf::Ending::kResignation},
      {"time is read before leaving", "离开超时", sgf::Ending::kTime},
  };
  for (const Case& c : cases) EXPECT_EQ(EndingOf(c.description), c.expected) << c.name;
}

TEST(ResultText, WritesTheWinnerAndHowInSgfForm) {
  struct Case {
    std::string name;
    std::optional<sgf::Colour> winner;
    sgf::Ending ending;
    std::string expected;
  };
  // Only resignation and time add a letter. A count gives a bare "B+" without its margin, and
  // without a winner the ending is ignored.
  const std::vector<Case> cases = {
      {"black by resignation", sgf::Colour::kBlack, sgf::Ending::kResignation, "B+R"},
      {"white by resignation", sgf::Colour::kWhite, sgf::Ending::kResignation, "W+R"},
      {"black on time", sgf::Colour::kBlack, sgf::Ending::kTime, "B+T"},
      {"white on time", sgf::Colour::kWhite, sgf::Ending::kTime, "W+T"},
      {"black by count", sgf::Colour::kBlack, sgf::Ending::kCount, "B+"},
      {"white after the opponent left", sgf::Colour::kWhite, sgf::Ending::kOpponentLeft, "W+"},
      {"no winner", std::nullopt, sgf::Ending::kResignation, "Void"},
  };
  for (const Case& c : cases) EXPECT_EQ(ResultText(c.winner, c.ending), c.expected) << c.name;
}

}  // namespace
}  // namespace orvex::rtgame::core
