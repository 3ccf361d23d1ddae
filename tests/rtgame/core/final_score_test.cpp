/*
 * Checks that the sign of a count alone decides the winner and the description sent with it.
 */
#include "rtgame/core/final_score.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace orvex::rtgame::core {
namespace {

TEST(FinalScoreFor, NamesTheWinnerOfTheCount) {
  struct Case {
    std::string name;
    double cn;
    std::string payload;
  };
  // There is no margin around zero: 0.001 is already a black win. Comparing text also fixes the
  // order of the keys.
  const std::vector<Case> cases = {
      {"black ahead", 3.5, R"({"result":1,"result_desc":"强制数子-黑胜"})"},
      {"black ahead by a hair", 0.001, R"({"result":1,"result_desc":"强制数子-黑胜"})"},
      {"white ahead", -0.5, R"({"result":-1,"result_desc":"强制数子-白胜"})"},
      {"even", 0, R"({"result":0,"result_desc":"强制数子-和棋"})"},
  };
  for (const Case& c : cases) EXPECT_EQ(utils::JsonText(FinalScoreFor(c.cn)), c.payload) << c.name;
}

}  // namespace
}  // namespace orvex::rtgame::core
