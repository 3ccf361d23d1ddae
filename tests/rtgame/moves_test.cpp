/*
 * Plays the opponent's move against a game whose engine is a scripted process, and checks what
 * reaches the engine, the game server, the scoring service and the log. Every test calls
 * StartAsWhite, which loads the engine and enters room 57, and then delivers a "move" event. That
 * move goes to the engine as a "play" and a "genmove", and the answer comes back as a sent move, a
 * resignation or a final score. Tests that need the engine still busy deliver through Link()
 * directly, because Deliver returns only after the game has settled.
 */
#include <gmock/gmock.h>

#include <atomic>
#include <mutex>
#include <thread>

#include "play_fixture.h"

namespace orvex::rtgame::testing {
namespace {

using ::testing::Contains;
using ::testing::ElementsAre;
using ::testing::HasSubstr;
using ::testing::IsEmpty;

class MoveCycleTest : public PlayTest {
 protected:
  // A game on 19 lines in which the play client is white and black is to move.
  void StartAsWhite(const std::string& engine, int hands_count = 0) {
    StartGame(engine);
    // The status, the clock values and room 57 are kept from the nine-line game. The room must
    // stay 57, since InitGame enters that room and the expected messages name it.
    utils::Json info = NineByNine();
    info["sgf"] = "(;SZ[19])";
    info["boardSize"] = 19;
    info["role"] = -1;
    info["curColor"] = 1;
    info["handsCount"] = hands_count;
    InitGame(info);
  }

  // An engine that answers the set-up and the opponent's move at once, then thinks for a second
  // before it answers Q16.
  std::string ThinkingEngine() {
    // The doubled backslashes leave a literal \n in the script for the fake engine to expand,
    // while the last \n ends the directive. A GTP reply is closed by an empty line, hence two of
    // them per answer.
    std::string script = "read\nout = 2\\n\\n\n";
    // The five blank answers go to clear_board, boardsize, known_command, time_settings and the
    // opponent's play. The count has to match the set-up exactly: with one command more, the slow
    // answer would go to the wrong command.
    for (int command = 0; command < 5; ++command) script += "read\nout =\\s\\n\\n\n";
    return FakeEngine(script + "read\nsleep 1000\nout = Q16\\n\\n\nwait-eof\n");
  }

  // Coordinates count from 0 at the top left, and colour 1 is black, -1 white. On 19 lines (3, 3)
  // is d16, from column d and row 19 - 3, and (15, 3) is q16 because GTP columns skip the letter
  // i.
  void OpponentPlays(double x, double y, int colour = 1) {
    Deliver("move", {{"move", {{"x", x}, {"y", y}, {"c", colour}}}});
  }

  std::vector<std::string> CommandsAfterSetUp() {
    std::vector<std::string> commands = EngineCommands();
    // The set-up ends with time_settings, so what follows the first one belongs to the moves.
    // "known_command kgs-time_settings" does not match, as it merely contains the name, and a
    // time_settings sent again by a replay stays in the result.
    auto clock = std::find_if(commands.begin(), commands.end(), [](const std::string& command) {
      return command.starts_with("time_settings");
    });
    return {clock + 1, commands.end()};
  }
};

// No "update_game" has counted the opponent's move here, as happens when it is handled after the
// "move" it came with: the answer is still numbered as the second move of the game.
TEST_F(MoveCycleTest, OpponentMoveIsPlayedIntoTheEngineAndItsAnswerSent) {
  StartAsWhite(ServingEngine("moves Q16"));
  OpponentPlays(3, 3);
  EXPECT_THAT(CommandsAfterSetUp(), ElementsAre("play black d16", "genmove white"));
  // The colour goes out as the string "-1" although it comes in as a number. The comparison is on
  // the message text, so the type matters.
  EXPECT_THAT(
      Sent("gen_move"),
      ElementsAre(WithEnvelope("57", {{"move", {{"x", 15}, {"y", 3}, {"c", "-1"}, {"mcnt", 2}}}})));
  EXPECT_EQ(game_->sync().GameInfo()["curColor"], -1);
  EXPECT_EQ(output_.CountLog("Opponent Play: d16"), 1u);
  EXPECT_THAT(output_.LogLines(), Contains(HasSubstr("AI MOVE: Q16 Thinking Time：")));
  EXPECT_THAT(output_.Printed(), HasSubstr("AI Output Info: Q16 <nil>\n"));
}

TEST_F(MoveCycleTest, OwnMoveEchoedChangesNothing) {
  StartAsWhite(ServingEngine("moves Q16"));
  const size_t commands = EngineCommands().size();
  // Colour -1 is the play client's own, so this is its own move coming back. Neither a "play" nor
  // a "genmove" may follow, or the engine would get the stone twice.
  OpponentPlays(3, 3, -1);
  EXPECT_EQ(EngineCommands().size(), commands);
  EXPECT_THAT(SentNames(), ElementsAre("entry_room"));
}

TEST_F(MoveCycleTest, MalformedMovesAreIgnored) {
  StartAsWhite(ServingEngine("moves Q16"));
  // Three ways to be malformed: the move is a string instead of an object, x is a string instead
  // of a number, and the fields are not nested under "move".
  Deliver("move", {{"move", "d4"}});
  Deliver("move", {{"move", {{"x", "3"}, {"y", 3}, {"c", 1}}}});
  Deliver("move", {{"x", 3}, {"y", 3}, {"c", 1}});
  EXPECT_THAT(SentNames(), ElementsAre("entry_room"));
}

TEST_F(MoveCycleTest, OpponentPassReachesTheEngineAsPass) {
  StartAsWhite(ServingEngine("moves Q16"));
  OpponentPlays(-1, -1);
  EXPECT_THAT(CommandsAfterSetUp(), ElementsAre("play black pass", "genmove white"));
  EXPECT_EQ(Sent("gen_move").size(), 1u);
}

TEST_F(MoveCycleTest, ResignationInAnyCaseGivesUpTheGame) {
  StartAsWhite(ServingEngine("moves ReSiGn"));
  OpponentPlays(3, 3);
  EXPECT_THAT(Sent("give_up"), ElementsAre(WithEnvelope("57")));
  EXPECT_THAT(Sent("gen_move"), IsEmpty());
  EXPECT_EQ(output_.CountLog("Automatic give up"), 1u);
}

TEST_F(MoveCycleTest, EnginePassEndsTheGameByTheScoringServicesCount) {
  struct CountCase {
    const char* result;
    const char* final_score;
  };
  // The sign of "cn" decides the result: 6.5 is a win for black, -0.5 for white, and 0 a draw. A
  // result without "cn" also counts as a draw.
  const CountCase cases[] = {
      {R"({"cn":6.5})", R"("result":1,"result_desc":"强制数子-黑胜")"},
      {R"({"cn":-0.5})", R"("result":-1,"result_desc":"强制数子-白胜")"},
      {R"({"cn":0})", R"("result":0,"result_desc":"强制数子-和棋")"},
      {"{}", R"("result":0,"result_desc":"强制数子-和棋")"},
  };
  // The handler runs on the HTTP server's side, not in the test body, so the counter it advances
  // is guarded.
  std::mutex mutex;
  size_t answered = 0;
  Route("/api/score", [&](const httplib::Request&, httplib::Response& response) {
    std::lock_guard lock(mutex);
    // Requests take the rows in order, one for each engine pass. Four passes use up the four rows,
    // so a repeated request would run past the table.
    response.set_content(
        std::string(R"({"Status":1200,"Result":)") + cases[answered++].result + "}",
        "application/json");
  });
  StartAsWhite(ServingEngine("moves pass PASS Pass pass"));
  std::vector<std::string> expected;
  // The game goes on locally after a pass, which lets one game run through all the rows. The
  // opponent's points (0,0) to (3,0) differ, so no move lands on an occupied point.
  for (int move = 0; move < 4; ++move) {
    OpponentPlays(move, 0);
    expected.push_back(R"({"hall":"1","platform":4,)" + std::string(cases[move].final_score) +
                       R"(,"room":"57","user_id":815})");
  }
  EXPECT_EQ(Sent("final_score"), expected);
  EXPECT_THAT(Sent("gen_move"), IsEmpty());
  const auto requests = RequestsTo("/api/score");
  ASSERT_EQ(requests.size(), 4u);
  // On 19 lines "tt" is the SGF notation for a pass. The engine's pass is already in the record
  // when the count is asked for, and the second request below carries both rounds.
  EXPECT_EQ(requests[0].body, R"json({"mode":2,"sgf":"(;SZ[19]KM[7.5]HA[0];B[aa];W[tt])"})json");
  EXPECT_EQ(requests[1].body,
            R"json({"mode":2,"sgf":"(;SZ[19]KM[7.5]HA[0];B[aa];W[tt];B[ba];W[tt])"})json");
  EXPECT_EQ(output_.CountLog("force to count"), 4u);
}

TEST_F(MoveCycleTest, AnswerForAGameLeftWhileThinkingIsOnlyPrinted) {
  StartAsWhite(ThinkingEngine());
  // The move is handed to the engine; the events after it are applied while it thinks.
  ASSERT_TRUE(Link().Deliver("move", {{"move", {{"x", 3}, {"y", 3}, {"c", 1}}}}));
  // Without this wait the end of the game could be applied before the engine is asked, and the
  // test would no longer cover an answer that arrives too late.
  ASSERT_TRUE(output_.WaitForPrinted("AI Thinking"));
  Deliver("update_game", {{"status", 3}});
  EXPECT_THAT(output_.Printed(), HasSubstr("AI Output Info: Q16 <nil>\n"));
  EXPECT_THAT(SentNames(), ElementsAre("entry_room", "del_my_game", "leave_room"));
}

TEST_F(MoveCycleTest, AnOlderColourMergedWhileTheEngineThinksLeavesTheMovesColour) {
  // An "update_game" that arrives after the opponent's first move with the colour from before it
  // is applied while the engine thinks; the colour of the move was fixed when the move was.
  StartAsWhite(ThinkingEngine());
  ASSERT_TRUE(Link().Deliver("move", {{"move", {{"x", 3}, {"y", 3}, {"c", 1}}}}));
  ASSERT_TRUE(output_.WaitForPrinted("AI Thinking"));
  Deliver("update_game", {{"status", 2}, {"curColor", 1}, {"handsCount", 0}});
  EXPECT_THAT(
      Sent("gen_move"),
      ElementsAre(WithEnvelope("57", {{"move", {{"x", 15}, {"y", 3}, {"c", "-1"}, {"mcnt", 2}}}})));
}

TEST_F(MoveCycleTest, AnswerWithoutVertexLateInTheGameIsAPass) {
  Route("/api/score", Envelope({{"Status", 1200}, {"Result", {{"cn", -3.5}}}}));
  // The 58 moves already counted make this late in the game. With a count of 0 the same answer is
  // refused and asked for again, as the next test shows.
  StartAsWhite(ServingEngine("moves nothing"), 58);
  OpponentPlays(3, 3);
  EXPECT_THAT(Sent("final_score"),
              ElementsAre(WithEnvelope("57", {{"result", -1}, {"result_desc", "强制数子-白胜"}})));
  EXPECT_THAT(output_.LogLines(), Contains(HasSubstr("AI MOVE: PASS Thinking Time：")));
}

TEST_F(MoveCycleTest, AnswerWithoutPlayableMoveIsAskedAgainAfterAReplay) {
  // No vertex early in the game, a point off the board, then the point the opponent holds. The
  // engine was asked at the set-up whether it knows the time settings command.
  StartAsWhite(ServingEngine("moves nothing z99 D16 q16"));
  OpponentPlays(3, 3);
  EXPECT_THAT(
      Sent("gen_move"),
      ElementsAre(WithEnvelope("57", {{"move", {{"x", 15}, {"y", 3}, {"c", "-1"}, {"mcnt", 2}}}})));
  // A replay rebuilds the board from the record, so the opponent's stone is played again before
  // the new "genmove".
  const std::vector<std::string> replay = {"clear_board", "boardsize 19", "play black d16",
                                           "time_settings 600 25 1", "genmove white"};
  std::vector<std::string> expected = {"play black d16", "genmove white"};
  // Three of the four answers are refused, so the expected list holds the first 2 commands and 3
  // replays of 5, 17 in all.
  for (int again = 0; again < 3; ++again)
    expected.insert(expected.end(), replay.begin(), replay.end());
  EXPECT_EQ(CommandsAfterSetUp(), expected);
  EXPECT_EQ(output_.CountLog("the engine's answer is not a playable move:"), 3u);
}

TEST_F(MoveCycleTest, EngineWithoutPlayableMoveAfterThreeReplaysResigns) {
  // The fourth "nothing" must end the asking. The q16 after it is there to be left unused: a fifth
  // request would send it as a move and fail the test.
  StartAsWhite(ServingEngine("moves nothing nothing nothing nothing q16"));
  OpponentPlays(3, 3);
  EXPECT_THAT(Sent("gen_move"), IsEmpty());
  EXPECT_THAT(Sent("give_up"), ElementsAre(WithEnvelope("57")));
  EXPECT_EQ(output_.CountLog("the engine answered 4 times in a row with no playable move; "
                             "resigning the game"),
            1u);
  // The move is over: the next update prints the table again, which it skips while thinking.
  const size_t tables = output_.CountPrinted("GAME INFO");
  Deliver("update_game", {{"handsCount", 1}});
  EXPECT_EQ(output_.CountPrinted("GAME INFO"), tables + 1);
}

TEST_F(MoveCycleTest, FailedScoringRequestIsRetriedThenNothingIsSent) {
  Route("/api/score",
        [](const httplib::Request&, httplib::Response& response) { response.status = 503; });
  StartAsWhite(ServingEngine("moves pass"));
  OpponentPlays(3, 3);
  // One request and three retries. The failure is logged for each of them, but the closing message
  // appears once.
  EXPECT_EQ(RequestsTo("/api/score").size(), 4u);
  EXPECT_THAT(Sent("final_score"), IsEmpty());
  EXPECT_EQ(output_.CountLog("请求失败503"), 4u);
  EXPECT_EQ(
      output_.CountLog("the scoring service could not count the game; no final score is sent"), 1u);
}

TEST_F(MoveCycleTest, ScoringRequestThatRecoversIsCounted) {
  std::atomic<int> calls = 0;
  Route("/api/score", [&calls](const httplib::Request&, httplib::Response& response) {
    // Calls 1 and 2 fail and call 3 gets the count, which stays within the four requests that a
    // lasting failure is given.
    if (++calls < 3) {
      response.status = 500;
      return;
    }
    response.set_content(R"({"Status":1200,"Result":{"cn":2.5}})", "application/json");
  });
  StartAsWhite(ServingEngine("moves pass"));
  OpponentPlays(3, 3);
  EXPECT_THAT(Sent("final_score"),
              ElementsAre(WithEnvelope("57", {{"result", 1}, {"result_desc", "强制数子-黑胜"}})));
}

TEST_F(MoveCycleTest, EngineThatDiesIsRestartedAndBroughtBackToTheGame) {
  // The first engine answers the set-up, then dies when asked for a move; the second one plays.
  std::string first = "record " + PathOf("first") + "\nread\nout = 2\\n\\n\n";
  for (int command = 0; command < 5; ++command) first += "read\nout =\\s\\n\\n\n";
  first += "read\nexit 3\n";
  WriteFile("engine1", first);
  WriteFile("engine2", "record " + PathOf("second") + "\nmoves q16\nserve\n");
  // The script keeps the number of starts in a file, because nothing else outlives the engine
  // process. The first start finds no file, counts from 0 and runs engine1; the next runs engine2.
  // With exec the fake engine takes the shell's place, so its exit is the one the game sees.
  WriteFile("engine.sh", "n=$(cat " + PathOf("starts") + " 2>/dev/null || echo 0)\nn=$((n+1))\n" +
                             "echo $n > " + PathOf("starts") + "\nexec " + FAKE_ENGINE_PATH + " " +
                             PathOf("engine") + "$n\n");
  StartAsWhite("/bin/sh " + PathOf("engine.sh"));
  OpponentPlays(3, 3);

  EXPECT_THAT(EngineCommands("first"),
              ElementsAre("protocol_version", "clear_board", "boardsize 19",
                          "known_command kgs-time_settings", "time_settings 600 25 1",
                          "play black d16", "genmove white"));
  // The restarted engine gets d16 along with the board, before the time settings, whereas the
  // first engine received it as a new move after them.
  EXPECT_THAT(
      EngineCommands("second"),
      ElementsAre("protocol_version", "clear_board", "boardsize 19", "play black d16",
                  "known_command kgs-time_settings", "time_settings 600 25 1", "genmove white"));
  EXPECT_THAT(
      Sent("gen_move"),
      ElementsAre(WithEnvelope("57", {{"move", {{"x", 15}, {"y", 3}, {"c", "-1"}, {"mcnt", 2}}}})));
  EXPECT_EQ(output_.CountLog("the engine has ended; restarting it"), 1u);
}

TEST_F(MoveCycleTest, EngineThatKeepsDyingAtOnceIsRestartedOnlyOnceAMinute) {
  // Set before StartAsWhite, because Options() copies the value when the game is created.
  second_ = std::chrono::milliseconds(50);
  StartAsWhite(FakeEngine("exit 1\n"));
  // Deliver would wait for this move to be finished, which does not happen while the engine keeps
  // dying.
  ASSERT_TRUE(Link().Deliver("move", {{"move", {{"x", 3}, {"y", 3}, {"c", 1}}}}));
  const bool slowed = output_.WaitForLog("it is restarted once a minute now");
  game_.reset();  // ends the wait for the next restart, and with it the opponent's move
  ASSERT_TRUE(slowed);
  std::vector<std::string> restarts;
  for (const std::string& line : output_.LogLines()) {
    if (line.find("restarting it") != std::string::npos ||
        line.find("once a minute") != std::string::npos) {
      restarts.push_back(line);
    }
  }
  // At least two plain restarts come before the message about slowing down, and that message has
  // to be the last of them.
  ASSERT_GE(restarts.size(), 3u);
  EXPECT_THAT(restarts.back(),
              HasSubstr("the engine ended within 10 s of starting 3 times in a row"));
  EXPECT_THAT(Sent("gen_move"), IsEmpty());
}

TEST_F(MoveCycleTest, GameWithoutEngineIsLeftUnanswered) {
  StartAsWhite("");
  OpponentPlays(3, 3);
  EXPECT_THAT(SentNames(), ElementsAre("entry_room"));
  EXPECT_EQ(output_.CountLog("loading gtp error , client is null"), 1u);
  EXPECT_EQ(output_.CountLog("no engine is loaded"), 1u);
}

}  // namespace
}  // namespace orvex::rtgame::testing
