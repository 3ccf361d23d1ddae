// Game-state events delivered back to back, as the server sends them: whatever order they come
// in, each is applied after the one before it, and the engine's move follows from the state the
// move was decided in.

#include <gmock/gmock.h>

#include "play_fixture.h"

namespace orvex::rtgame::testing {
namespace {

using Event = std::pair<std::string, utils::Json>;

struct OrderCase {
  const char* name;
  // The engine's answers to "genmove", in order.
  const char* moves;
  std::vector<Event> events;
  // What the engine is told after "protocol_version", and what the server is sent.
  std::vector<std::string> engine;
  std::vector<SentEvent> sent;
  // More directives for the fake engine, such as a slow answer.
  const char* engine_directives = "";
};

// A game on 19 lines in room 57, being played, no move yet; the play client plays `role` and
// `cur_color` is to move.
utils::Json Game19(int role, int cur_color, const char* sgf = "(;SZ[19])") {
  return {{"sgf", sgf},
          {"boardSize", 19},
          {"status", 2},
          {"role", role},
          {"curColor", cur_color},
          {"handsCount", 0},
          {"blackReadTime", 600},
          {"readSecTime", 30},
          {"readSecLimit", 3},
          {"room", 57}};
}

Event Init(const utils::Json& game_info) { return {"init", {{"game_info", game_info}}}; }
Event Update(const utils::Json& changes) { return {"update_game", changes}; }
Event Move(int x, int y, int colour) {
  return {"move", {{"move", {{"x", x}, {"y", y}, {"c", colour}}}}};
}
const Event kEnterRoom = {"waiting", {{"room", 57}}};
// Not an event: the next one arrives only once everything before it is acted on, the engine's
// answer included.
const Event kSettle = {"", {}};

std::vector<std::string> SetUp19(std::vector<std::string> then = {}) {
  std::vector<std::string> commands = {"clear_board", "boardsize 19",
                                       "known_command kgs-time_settings", "time_settings 600 25 1"};
  commands.insert(commands.end(), then.begin(), then.end());
  return commands;
}

SentEvent EnterRoom57() { return {"entry_room", WithEnvelope("57")}; }
SentEvent GenMove(int x, int y, const char* colour, int number) {
  return {"gen_move",
          WithEnvelope("57", {{"move", {{"x", x}, {"y", y}, {"c", colour}, {"mcnt", number}}}})};
}

class OrderedStateTest : public PlayTest {};

TEST_F(OrderedStateTest, EventsAreAppliedInArrivalOrder) {
  const OrderCase cases[] = {
      {"the server's order: the count before the move",
       "q16",
       {kEnterRoom, Init(Game19(-1, 1)), Update({{"handsCount", 1}, {"curColor", -1}}),
        Move(3, 3, 1)},
       SetUp19({"play black d16", "genmove white"}),
       {EnterRoom57(), GenMove(15, 3, "-1", 2)}},
      {"an older colour after the move leaves the move's colour",
       "q16",
       {kEnterRoom, Init(Game19(-1, 1)), Move(3, 3, 1),
        Update({{"status", 2}, {"curColor", 1}, {"handsCount", 0}})},
       SetUp19({"play black d16", "genmove white"}),
       {EnterRoom57(), GenMove(15, 3, "-1", 2)}},
      {"a move the server has not counted yet is numbered from the record",
       "q16 d4",
       // Black's next move reaches the play client only after the server has white's answer.
       {kEnterRoom, Init(Game19(-1, 1)), Move(3, 3, 1), kSettle, Move(15, 15, 1)},
       SetUp19({"play black d16", "genmove white", "play black q4", "genmove white"}),
       {EnterRoom57(), GenMove(15, 3, "-1", 2), GenMove(3, 15, "-1", 4)}},
      {"white moves first after handicap stones",
       "k10",
       {kEnterRoom, Init(Game19(-1, -1, "(;SZ[19]HA[2]AB[pd][dp])"))},
       {"clear_board", "boardsize 19", "play black q16", "play white pass", "play black d4",
        "play white pass", "known_command kgs-time_settings", "time_settings 600 25 1",
        "genmove white"},
       {EnterRoom57(), GenMove(9, 9, "-1", 1)}},
      {"an update at the first move does not start a second one",
       "d4 q16",
       {kEnterRoom, Init(Game19(1, 1)), Update({{"handsCount", 0}})},
       SetUp19({"genmove black"}),
       {EnterRoom57(), GenMove(3, 15, "1", 1)}},
      {"the room is entered before its init arrives",
       "d4",
       {kEnterRoom, Init(Game19(1, 1))},
       SetUp19({"genmove black"}),
       {EnterRoom57(), GenMove(3, 15, "1", 1)}},
      {"a game finished while its move is pending sends no move",
       "q16",
       {kEnterRoom, Init(Game19(-1, 1)), Move(3, 3, 1), Update({{"status", 3}})},
       SetUp19({"play black d16", "genmove white"}),
       {EnterRoom57(), {"del_my_game", WithEnvelope("57")}, {"leave_room", WithEnvelope("57")}},
       // Still thinking when the end of the game is applied, however slowly the test runs.
       "delay genmove 1000"},
      {"an init older than our move does not ask the engine again",
       "d4 q16",
       {kEnterRoom, Init(Game19(1, 1)), kSettle, Init(Game19(1, 1)),
        Update({{"handsCount", 1}, {"curColor", -1}}), Move(3, 15, 1)},
       // The engine's board holds our move, which the older record lacks: it is replayed.
       SetUp19({"genmove black", "clear_board", "boardsize 19", "time_settings 600 25 1"}),
       {EnterRoom57(), GenMove(3, 15, "1", 1)}},
      {"our own move coming back changes nothing",
       "d4 q16",
       {kEnterRoom, Init(Game19(1, 1)), Move(3, 15, 1)},
       SetUp19({"genmove black"}),
       {EnterRoom57(), GenMove(3, 15, "1", 1)}},
  };
  int number = 0;
  for (const OrderCase& row : cases) {
    SCOPED_TRACE(row.name);
    const std::string record = "commands" + std::to_string(++number);
    session_.Establish("tok", 815);  // a finished game logs the session out
    StartGame(FakeEngine("record " + PathOf(record) + "\nmoves " + row.moves + "\n" +
                         row.engine_directives + "\nserve\n"));
    for (const auto& [event, payload] : row.events) {
      if (event.empty()) {
        game_->Settle();
      } else {
        ASSERT_TRUE(Link().Deliver(event, payload));
      }
    }
    game_->Settle();
    std::vector<std::string> engine = EngineCommands(record);
    ASSERT_FALSE(engine.empty());
    engine.erase(engine.begin());  // protocol_version, from starting the engine
    EXPECT_EQ(engine, row.engine);
    EXPECT_EQ(Link().SentEvents(), row.sent);
    game_.reset();
  }
}

// A move sent on a connection that then dropped may not have reached the server: the game state
// of the new connection decides, and here it asks for the move again.
TEST_F(OrderedStateTest, AMoveSentBeforeTheLinkDroppedIsAskedAgain) {
  StartGame(FakeEngine("moves d4 q16\nserve\n"));
  for (const Event& event : {kEnterRoom, Init(Game19(1, 1))}) {
    ASSERT_TRUE(Link().Deliver(event.first, event.second));
  }
  game_->Settle();
  auto first = recorder_.Latest();
  EXPECT_EQ(first->Payloads("gen_move").size(), 1u);
  first->Raise("disconnection");
  ASSERT_TRUE(recorder_.WaitForLinks(2));
  auto second = recorder_.Latest();
  ASSERT_TRUE(second->WaitForSent(1));  // the login: its handlers are in place
  ASSERT_TRUE(second->Raise("connection"));
  ASSERT_TRUE(second->Deliver("init", {{"game_info", Game19(1, 1)}}));
  game_->Settle();
  EXPECT_THAT(second->Payloads("gen_move"), ::testing::ElementsAre(GenMove(15, 3, "1", 1).payload));
}

}  // namespace
}  // namespace orvex::rtgame::testing
