/*
 * Checks the translation of each command into the event name and arguments that go to the server.
 * Encode takes the command variant and returns both together, holding only what the command itself
 * carries; the hall and user id of the envelope are not part of its result.
 */
#include "rtgame/core/commands.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace orvex::rtgame::core {
namespace {

TEST(Encode, GivesEachCommandItsEventAndArguments) {
  struct Case {
    std::string name;
    Command command;
    std::string event;
    utils::Message args;
  };
  // This is an empty object, not a null value: a command without data still encodes to an object.
  const utils::Message none = utils::Message::object();
  // The colour goes out as the text "1" or "-1", while the coordinates and the turn stay numbers.
  // An invitation's answer picks the event name and not an argument, and the payload of a final
  // score passes through as it is. RefuseUndo and AnswerCounting are functions that build a
  // command, so their rows check the builder as well.
  const std::vector<Case> cases = {
      {"enter the room", EnterRoom{}, "entry_room", none},
      {"ready", Ready{}, "ready", none},
      {"presence check", CheckStatus{}, "check_status", none},
      {"leave the room", LeaveRoom{}, "leave_room", none},
      {"resign", GiveUp{}, "give_up", none},
      {"delete the room's game", DeleteGame{}, "del_my_game", none},
      {"delete a listed game", DeleteGame{"r7"}, "del_my_game", {{"room", "r7"}}},
      {"black move",
       PlayMove{.x = 3, .y = 15, .colour = sgf::Colour::kBlack, .turn = 1},
       "gen_move",
       {{"move", {{"x", 3}, {"y", 15}, {"c", "1"}, {"mcnt", 1}}}}},
      {"white move",
       PlayMove{.x = 0, .y = 18, .colour = sgf::Colour::kWhite, .turn = 42},
       "gen_move",
       {{"move", {{"x", 0}, {"y", 18}, {"c", "-1"}, {"mcnt", 42}}}}},
      {"count",
       FinalScore{{{"type", 2}, {"score", 3.5}}},
       "final_score",
       {{"type", 2}, {"score", 3.5}}},
      {"match",
       Match{.key = 7, .user_token = "t1"},
       "match",
       {{"type", 1}, {"key", 7}, {"user_token", "t1"}}},
      {"accept an invitation",
       AnswerInvitation{.rule_id = "9", .accept = true},
       "invite",
       {{"rule_id", "9"}}},
      {"refuse an invitation",
       AnswerInvitation{.rule_id = "9", .accept = false},
       "refuse_invite",
       {{"rule_id", "9"}}},
      {"refuse an undo", RefuseUndo(), "gg_undo", {{"type", 3}}},
      {"accept a count", AnswerCounting(2, sgf::Colour::kBlack), "area_scoring", {{"type", 1}}},
      {"chat",
       ChatMessage{.user_name = "bot", .content = "hi"},
       "chat",
       {{"user_name", "bot"}, {"content", "hi"}}},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(Encode(c.command), (EncodedCommand{c.event, c.args})) << c.name;
  }
}

}  // namespace
}  // namespace orvex::rtgame::core
