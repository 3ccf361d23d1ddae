// Engines by board size: a size can have an engine of its own, the engine stays from one game to
// the next and changes only with the board size, and an engine that refuses the size it is given
// never plays on another board: the game is ended the way the settings say.

#include <gmock/gmock.h>

#include <algorithm>

#include "play_fixture.h"

namespace orvex::rtgame::testing {
namespace {

using ::testing::Contains;
using ::testing::ElementsAre;
using ::testing::HasSubstr;
using ::testing::IsEmpty;
using ::testing::Not;

class BoardSizeEngineTest : public PlayTest {
 protected:
  // A fake engine in serve mode that answers `move` and records its commands in `record`.
  std::string RecordingEngine(const std::string& record, const std::string& move,
                              const std::string& directives = "") {
    return FakeEngine("record " + PathOf(record) + "\nmoves " + move + "\n" + directives +
                      "\nserve\n");
  }

  // Plays a game of `size` lines in room `room`, the play client black and to move, and ends it
  // once the move is sent.
  void PlayGame(int64_t size, int room) {
    utils::Json info = NineByNine();
    info["sgf"] = "(;SZ[" + std::to_string(size) + "])";
    info["boardSize"] = size;
    info["room"] = room;
    EnterRoom(room);
    Deliver("init", {{"game_info", info}});
    Deliver("update_game", {{"status", 3}});
  }

  int64_t EnginePid() const { return status_board_.Read().engine.pid; }

  static int64_t Count(const std::vector<std::string>& commands, const std::string& command) {
    return std::count(commands.begin(), commands.end(), command);
  }
};

TEST_F(BoardSizeEngineTest, TheEngineStaysFromGameToGameAndChangesOnlyWithTheBoardSize) {
  config_.EnginesBySize = {{19, RecordingEngine("nineteen", "q16 q16")}};
  // The account logs in again after each game, keeping its user id for the next.
  config_.User = {"player", "secret", 1};
  Route("/authorize/byaccount", [](const httplib::Request&, httplib::Response& response) {
    response.set_header("usertoken", "tok");
    response.set_content(R"({"Status":1200,"Result":815})", "application/json");
  });
  StartGame(RecordingEngine("other", "c3"));

  PlayGame(19, 57);
  const int64_t nineteen_pid = EnginePid();
  PlayGame(19, 58);
  EXPECT_EQ(EnginePid(), nineteen_pid);
  PlayGame(9, 59);
  EXPECT_NE(EnginePid(), nineteen_pid);

  const std::vector<std::string> nineteen = EngineCommands("nineteen");
  EXPECT_EQ(Count(nineteen, "protocol_version"), 1);
  EXPECT_EQ(Count(nineteen, "boardsize 19"), 2);
  EXPECT_EQ(Count(nineteen, "genmove black"), 2);
  EXPECT_THAT(nineteen, Not(Contains("boardsize 9")));
  const std::vector<std::string> other = EngineCommands("other");
  // Started with the play client, stopped for the 19-line games, started again for the last.
  EXPECT_EQ(Count(other, "protocol_version"), 2);
  EXPECT_THAT(other, Not(Contains("boardsize 19")));
  EXPECT_EQ(Count(other, "genmove black"), 1);
  EXPECT_EQ(output_.CountLog("board size 19 is played by"), 1u);
  EXPECT_EQ(output_.CountLog("board size 9 is played by"), 1u);
  EXPECT_THAT(
      Sent("gen_move"),
      ElementsAre(WithEnvelope("57", {{"move", {{"x", 15}, {"y", 3}, {"c", "1"}, {"mcnt", 1}}}}),
                  WithEnvelope("58", {{"move", {{"x", 15}, {"y", 3}, {"c", "1"}, {"mcnt", 1}}}}),
                  WithEnvelope("59", {{"move", {{"x", 2}, {"y", 6}, {"c", "1"}, {"mcnt", 1}}}})));
}

TEST_F(BoardSizeEngineTest, AnEngineThatRefusesTheBoardSizeEndsTheGameWithoutAMove) {
  struct RefusalCase {
    const char* name;
    config::EngineTimeoutAction action;
    // The play client's colour: white first hears of the opponent's move, so the engine is set
    // up before the move is asked for.
    int role;
    const char* sent;
    const char* ending;
  };
  const RefusalCase cases[] = {
      {"black, resign", config::EngineTimeoutAction::kResign, 1, "give_up",
       "; the game is resigned"},
      {"white, count", config::EngineTimeoutAction::kCount, -1, "final_score",
       "; the game is counted as it stands"},
  };
  Route("/api/score", Envelope({{"Status", 1200}, {"Result", {{"cn", 2.5}}}}));
  for (const RefusalCase& row : cases) {
    SCOPED_TRACE(row.name);
    session_.Establish("tok", 815);
    config_.OnEngineTimeout = row.action;
    const std::string engine =
        RecordingEngine("commands", "c3", "answer boardsize ? unacceptable size\\n\\n");
    StartGame(engine);
    utils::Json info = NineByNine();
    info["role"] = row.role;
    InitGame(info);
    if (row.role == -1) Deliver("move", {{"move", {{"x", 2}, {"y", 2}, {"c", 1}}}});

    const std::string line = "the engine \"" + engine +
                             "\" refuses board size 9 (\"? unacceptable size\"): it cannot play "
                             "this game" +
                             row.ending;
    EXPECT_EQ(output_.CountLog(line), 1u);
    EXPECT_THAT(Sent("gen_move"), IsEmpty());
    EXPECT_THAT(SentNames(), Contains(row.sent));
    const std::vector<std::string> commands = EngineCommands();
    EXPECT_THAT(commands, Contains("boardsize 9"));
    EXPECT_FALSE(std::ranges::any_of(commands, [](const std::string& command) {
      return command.starts_with("genmove") || command.starts_with("play");
    }));
    game_.reset();
    std::filesystem::remove(PathOf("commands"));
  }
}

}  // namespace
}  // namespace orvex::rtgame::testing
