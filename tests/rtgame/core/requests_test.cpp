/*
 * Checks the functions that choose the answers to counting, undo and draw requests and the lines
 * said in chat, as plain values with no server or engine. The rows compare whole results, so a
 * changed log text, event name or number fails as surely as a changed decision. An empty optional
 * means that nothing is said.
 */
#include "rtgame/core/requests.h"

#include <gtest/gtest.h>

#include <optional>
#include <string>
#include <vector>

namespace orvex::rtgame::core {
namespace {

constexpr sgf::Colour kB = sgf::Colour::kBlack;
constexpr sgf::Colour kW = sgf::Colour::kWhite;

// The fields are the line logged, the event sent and its type number. Accepting and refusing
// differ in both event and number: area_scoring with 1, area with 3.
const RequestAnswer kAcceptCount{"Automatic accepy score apply", "area_scoring", 1};
const RequestAnswer kRefuseCount{"Automatic refusal score apply", "area", 3};

// A positive cn favours black and a negative one white, so 3.5 is accepted as black and refused as
// white. 0 favours neither side, and without a known colour even 10 is refused.
TEST(AnswerCounting, AcceptsOnlyACountThatFavoursTheBot) {
  struct Case {
    std::string name;
    double cn;
    std::optional<sgf::Colour> role;
    RequestAnswer expected;
  };
  const std::vector<Case> cases = {
      {"black ahead, bot black", 3.5, kB, kAcceptCount},
      {"black ahead, bot white", 3.5, kW, kRefuseCount},
      {"white ahead, bot white", -0.5, kW, kAcceptCount},
      {"white ahead, bot black", -0.5, kB, kRefuseCount},
      {"even, bot black", 0, kB, kRefuseCount},
      {"even, bot white", 0, kW, kRefuseCount},
      {"no colour known", 10, std::nullopt, kRefuseCount},
  };
  for (const Case& c : cases) EXPECT_EQ(AnswerCounting(c.cn, c.role), c.expected) << c.name;
}

TEST(RefuseUndoAndDraw, AreFixedRefusals) {
  EXPECT_EQ(RefuseUndo(), (RequestAnswer{"Automatic refusal undo apply", "gg_undo", 3}));
  EXPECT_EQ(RefuseDraw(), (RequestAnswer{"Automatic refusal draw apply", "draw", 3}));
}

// Both conditions must hold: the number is 5 or 6, and the colour to move is the bot's own.
TEST(Chat, SaysTheFixedLineAtMovesFiveAndSixOnTheBotsTurn) {
  struct Case {
    std::string name;
    std::optional<sgf::Colour> role;
    std::optional<sgf::Colour> to_move;
    int64_t hands_count;
    std::optional<ChatLine> expected;
  };
  const std::vector<Case> cases = {
      {"move 5, black's turn, bot black", kB, kB, 5, ChatLine{"我正在使用Orvex", 5}},
      {"move 6, white's turn, bot white", kW, kW, 6, ChatLine{"我正在使用Orvex", 6}},
      {"move 4", kB, kB, 4, std::nullopt},
      {"move 7", kW, kW, 7, std::nullopt},
      {"move 0", kB, kB, 0, std::nullopt},
      {"move 5 on the opponent's turn", kB, kW, 5, std::nullopt},
      {"move 6 on the opponent's turn", kW, kB, 6, std::nullopt},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(Chat(c.role, c.to_move, c.hands_count), c.expected) << c.name;
  }
}

// Unlike Chat, this takes no colour: the move number alone sets the time, so the line can go out
// on either side's turn.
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
