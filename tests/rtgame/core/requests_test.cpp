#include "rtgame/core/requests.h"

#include <gtest/gtest.h>

#include <optional>
#include <string>
#include <vector>

namespace orvex::rtgame::core {
namespace {

const RequestAnswer kAcceptCount{"Automatic accepy score apply", "area_scoring", 1};
const RequestAnswer kRefuseCount{"Automatic refusal score apply", "area", 3};

TEST(AnswerCounting, AcceptsOnlyACountThatFavoursTheBot) {
  struct Case {
    std::string name;
    double cn;
    int64_t role;
    RequestAnswer expected;
  };
  const std::vector<Case> cases = {
      {"black ahead, bot black", 3.5, 1, kAcceptCount},
      {"black ahead, bot white", 3.5, -1, kRefuseCount},
      {"white ahead, bot white", -0.5, -1, kAcceptCount},
      {"white ahead, bot black", -0.5, 1, kRefuseCount},
      {"even, bot black", 0, 1, kRefuseCount},
      {"even, bot white", 0, -1, kRefuseCount},
      {"no colour known", 10, 0, kRefuseCount},
  };
  for (const Case& c : cases) EXPECT_EQ(AnswerCounting(c.cn, c.role), c.expected) << c.name;
}

TEST(RefuseUndoAndDraw, AreFixedRefusals) {
  EXPECT_EQ(RefuseUndo(), (RequestAnswer{"Automatic refusal undo apply", "gg_undo", 3}));
  EXPECT_EQ(RefuseDraw(), (RequestAnswer{"Automatic refusal draw apply", "draw", 3}));
}

TEST(Chat, SaysTheFixedLineAtMovesFiveAndSixOnTheBotsTurn) {
  struct Case {
    std::string name;
    int64_t role;
    int64_t to_move;
    int64_t hands_count;
    std::optional<ChatLine> expected;
  };
  const std::vector<Case> cases = {
      {"move 5, black's turn, bot black", 1, 1, 5, ChatLine{"我正在使用Orvex", 5}},
      {"move 6, white's turn, bot white", -1, -1, 6, ChatLine{"我正在使用Orvex", 6}},
      {"move 4", 1, 1, 4, std::nullopt},
      {"move 7", -1, -1, 7, std::nullopt},
      {"move 0", 1, 1, 0, std::nullopt},
      {"move 5 on the opponent's turn", 1, -1, 5, std::nullopt},
      {"move 6 on the opponent's turn", -1, 1, 6, std::nullopt},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(Chat(c.role, c.to_move, c.hands_count), c.expected) << c.name;
  }
}

TEST(WelcomeLine, SaysTheOperatorsLineAtMoveOne) {
  struct Case {
    std::string name;
    std::string welcome;
    int64_t hands_count;
    std::optional<ChatLine> expected;
  };
  const std::vector<Case> cases = {
      {"move 1", "Have a good game", 1, ChatLine{"Have a good game", 1}},
      {"move 0", "Have a good game", 0, std::nullopt},
      {"move 2", "Have a good game", 2, std::nullopt},
      {"no welcome line", "", 1, std::nullopt},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(WelcomeLine(c.welcome, c.hands_count), c.expected) << c.name;
  }
}

}  // namespace
}  // namespace orvex::rtgame::core
