#include <gmock/gmock.h>

#include <algorithm>
#include <atomic>
#include <condition_variable>
#include <filesystem>
#include <functional>
#include <mutex>
#include <thread>

#include "play_fixture.h"

namespace orvex::rtgame::testing {
namespace {

using ::testing::ElementsAre;
using ::testing::ElementsAreArray;
using ::testing::IsEmpty;
using namespace std::chrono_literals;

class SyncTest : public PlayTest {};

TEST_F(SyncTest, InitReplaysHandicapStonesAsMovesAnsweredByWhitePasses) {
  StartGame(ServingEngine());
  utils::Json info = NineByNine();
  info["sgf"] = "(;SZ[19]KM[0.5]HA[2]AB[pd][dp];W[qp];B[tt];W[dd])";
  info["boardSize"] = 19;
  info["status"] = 2;
  info["role"] = -1;
  info["curColor"] = 1;
  InitGame(info);

  EXPECT_THAT(EngineCommands(),
              ElementsAre("protocol_version", "clear_board", "boardsize 19", "play black q16",
                          "play white pass", "play black d4", "play white pass", "play white r4",
                          "play black pass", "play white d16", "known_command kgs-time_settings",
                          "time_settings 600 25 1"));
  EXPECT_EQ(output_.CountLog("time_settings is 600 25 1"), 1u);
}

struct ClockCase {
  const char* name;
  int black_read_time;
  int read_sec_time;
  int64_t main_time_cap;
  int64_t byo_yomi_cap;
  const char* command;
};

TEST_F(SyncTest, ClockTakesTheGamesTimesCappedByTheConfiguration) {
  const ClockCase cases[] = {
      {"byo-yomi less five", 600, 30, -1, -1, "time_settings 600 25 1"},
      {"byo-yomi cap below", 600, 30, -1, 20, "time_settings 600 20 1"},
      {"byo-yomi cap above", 600, 30, -1, 40, "time_settings 600 25 1"},
      {"five second period", 600, 5, -1, -1, "time_settings 600 0 1"},
      {"four second period stays", 600, 4, -1, -1, "time_settings 600 4 1"},
      {"main time cap below", 600, 30, 300, -1, "time_settings 300 25 1"},
      {"main time cap above", 600, 30, 900, -1, "time_settings 600 25 1"},
      {"main time cap zero", 600, 30, 0, -1, "time_settings 0 25 1"},
  };
  StartGame(ServingEngine());
  std::vector<std::string> expected;
  int room = 57;
  for (const ClockCase& row : cases) {
    EnterRoom(room++);  // the engine is set up from scratch once per game
    config_.Game.MainTime = row.main_time_cap;
    config_.Game.ByoYomiTime = row.byo_yomi_cap;
    SetConfig(config_);
    utils::Json info = NineByNine();
    info["role"] = -1;  // never the engine's turn, so the engine only gets the set-up
    info["blackReadTime"] = row.black_read_time;
    info["readSecTime"] = row.read_sec_time;
    Deliver("init", {{"game_info", info}});
    expected.push_back(row.command);
  }
  std::vector<std::string> clocks;
  for (const std::string& command : EngineCommands()) {
    if (command.starts_with("time_settings")) clocks.push_back(command);
  }
  EXPECT_THAT(clocks, ElementsAreArray(expected));
}

// The komi and rules go to the engine once per game, after the board size and before any move,
// when the settings show or act on the engine's judgement or ask for it; otherwise the engine's
// exchange is what it always was. Rules only to an engine that knows "kata-set-rules".
TEST_F(SyncTest, KomiAndRulesAreToldOncePerGameBeforeTheFirstMoveWhenTheSettingsAskForThem) {
  const std::string kRules =
      R"(kata-set-rules {"ko":"SIMPLE","scoring":"AREA","tax":"NONE","suicide":false,)"
      R"("hasButton":false,"whiteHandicapBonus":"0","friendlyPassOk":false})";
  struct KomiCase {
    const char* name;
    std::function<void(config::Config&)> set;
    std::string engine;
    utils::Json komi;
    std::vector<std::string> set_up;  // between "boardsize 9" and the time settings
  };
  const KomiCase cases[] = {
      {"no setting asks", [](config::Config&) {}, "answer known_command = true\\n\\n", 6.5, {}},
      {"engine_komi, an engine that knows the rules",
       [](config::Config& c) { c.EngineKomi = true; },
       "answer known_command = true\\n\\n",
       0.5,
       {"komi 0.5", "known_command kata-set-rules", kRules}},
      {"the resign policy, komi as text",
       [](config::Config& c) { c.Analysis.ResignBelowWinRate = 0.1; },
       "answer known_command = true\\n\\n",
       "-40",
       {"komi -40", "known_command kata-set-rules", kRules}},
      {"analysis, an engine without the rules command",
       [](config::Config& c) { c.Analysis.Interval = 50; },
       "analyze kata 0.6",
       7.5,
       {"komi 7.5", "known_command kata-set-rules"}},
  };
  for (const KomiCase& row : cases) {
    SCOPED_TRACE(row.name);
    std::filesystem::remove(PathOf("commands"));
    config_ = {};
    row.set(config_);
    StartGame(ServingEngine(row.engine + "\nmoves c3 d4"));
    utils::Json info = NineByNine();
    info["komi"] = row.komi;
    InitGame(info);
    Deliver("move", {{"move", {{"x", 6}, {"y", 2}, {"c", -1}}}});
    Deliver("update_game", {{"blackReadTime", 590}});
    const std::vector<std::string> commands = EngineCommands();
    const auto board_size = std::find(commands.begin(), commands.end(), "boardsize 9");
    const auto first_genmove = std::find_if(commands.begin(), commands.end(), [](const auto& c) {
      return c.starts_with("genmove") || c.starts_with("kata-genmove_analyze");
    });
    ASSERT_NE(board_size, commands.end());
    ASSERT_LT(board_size + 1 + static_cast<ptrdiff_t>(row.set_up.size()), first_genmove);
    EXPECT_EQ(std::vector<std::string>(board_size + 1, board_size + 1 + row.set_up.size()),
              row.set_up);
    EXPECT_TRUE(board_size[1 + row.set_up.size()].starts_with("known_command kgs-time_settings"));
    for (const char* once : {"clear_board", "known_command kata-set-rules"}) {
      EXPECT_LE(std::count(commands.begin(), commands.end(), once), 1) << once;
    }
    EXPECT_EQ(std::count_if(commands.begin(), commands.end(),
                            [](const std::string& c) { return c.starts_with("komi"); }),
              row.set_up.empty() ? 0 : 1);
    EXPECT_EQ(Sent("gen_move").size(), 2u);
    game_.reset();
  }
}

// The engine's board is its own: clocks running on, a reconnect's "init" of the same game, or new
// game information never replay the game into it; only a record that no longer extends what the
// engine holds does. Whether the engine knows a command is asked once.
TEST_F(SyncTest, AGameIsReplayedIntoTheEngineOnlyAtItsStartAndWhenTheBoardsDiverge) {
  StartGame(ServingEngine("answer known_command = true\\n\\n\nmoves c3 d4 e5"));
  utils::Json info = NineByNine();
  info["blackReadSecLimit"] = 3;
  InitGame(info);
  int64_t main_left = 600;
  for (const int x : {6, 7}) {
    main_left -= 7;
    Deliver("update_game", {{"blackReadTime", main_left}, {"whiteReadTime", main_left + 3}});
    Deliver("move", {{"move", {{"x", x}, {"y", 0}, {"c", -1}}}});
  }
  ASSERT_EQ(Sent("gen_move").size(), 3u);
  auto count = [this](const std::string& command) {
    const std::vector<std::string> commands = EngineCommands();
    return std::count(commands.begin(), commands.end(), command);
  };
  EXPECT_EQ(count("clear_board"), 1);
  EXPECT_EQ(count("known_command kgs-time_settings"), 1);
  EXPECT_EQ(count("known_command time_left"), 1);

  // A reconnect: the same game, white to move.
  info["sgf"] = "(;SZ[9]KM[7.5];B[cg];W[ga];B[df];W[ha];B[ee])";
  info["handsCount"] = 5;
  info["curColor"] = -1;
  info["blackReadTime"] = main_left - 5;
  Deliver("init", {{"game_info", info}});
  EXPECT_EQ(count("clear_board"), 1);

  // The server's record holds another game than the engine's board.
  info["sgf"] = "(;SZ[9]KM[7.5];B[ee];W[ga])";
  info["handsCount"] = 2;
  Deliver("init", {{"game_info", info}});
  EXPECT_EQ(count("clear_board"), 2);
  EXPECT_EQ(count("known_command kgs-time_settings"), 1);
}

TEST_F(SyncTest, EngineThatKnowsKgsTimeSettingsGetsByoYomiPeriods) {
  StartGame(ServingEngine("answer known_command = true\\n\\n"));
  utils::Json info = NineByNine();
  info["role"] = -1;
  info["readSecLimit"] = 3;
  InitGame(info);
  EXPECT_EQ(EngineCommands().back(), "kgs-time_settings byoyomi 600 25 3");
  EXPECT_EQ(output_.CountLog("kgs-time_settings is 600 25 3"), 1u);
}

TEST_F(SyncTest, GameNotStartedIsAnsweredWithReadyAfterTheSetUp) {
  StartGame(ServingEngine());
  utils::Json info = NineByNine();
  info["status"] = 1;
  InitGame(info);
  EXPECT_THAT(SentNames(), ElementsAre("entry_room", "ready"));
  EXPECT_EQ(Sent("ready").front(), WithEnvelope("57"));
  EXPECT_EQ(output_.CountLog("sending ready to server"), 1u);
}

TEST_F(SyncTest, ReadyIsNotSentForAGameThatStartedDuringThePause) {
  // Long enough a second that the update surely arrives within the pause before "ready".
  second_ = 1s;
  StartGame(ServingEngine());
  EnterRoom(57);
  utils::Json info = NineByNine();
  info["status"] = 1;
  info["role"] = -1;  // not the play client's turn once the game starts
  ASSERT_TRUE(Link().Deliver("init", {{"game_info", info}}));
  ASSERT_TRUE(Link().Deliver("update_game", {{"status", 2}}));
  game_->Settle();
  EXPECT_EQ(output_.CountLog("sending ready to server"), 1u);
  EXPECT_THAT(Sent("ready"), IsEmpty());
}

// The engine's set-up takes 1.5 s, as when a replacement engine is still loading: "ready" waits
// for it, well past its own pause (3 of the play client's seconds, 30 ms here), and the log says
// why meanwhile.
TEST_F(SyncTest, ReadyWaitsForTheEngineToBeLoadedAndSetUp) {
  StartGame(ServingEngine("delay time_settings 1500"));
  EnterRoom(57);
  utils::Json info = NineByNine();
  info["status"] = 1;
  const auto init = std::chrono::steady_clock::now();
  ASSERT_TRUE(Link().Deliver("init", {{"game_info", info}}));
  ASSERT_TRUE(output_.WaitForLog("\"ready\" waits for the engine to be loaded and set up"));
  EXPECT_THAT(Sent("ready"), IsEmpty());
  ASSERT_TRUE(Eventually([this] { return Sent("ready").size() == 1; }));
  EXPECT_GE(std::chrono::steady_clock::now() - init, 1500ms);
  EXPECT_EQ(Sent("ready").front(), WithEnvelope("57"));
}

// A comment service that answers only after 30 of the play client's seconds (3 s here, longer
// than the hold-up that counts as unresponsive) holds up neither the chat line nor the next move.
TEST_F(SyncTest, ASlowCommentServiceHoldsUpNoMove) {
  second_ = 100ms;
  const auto comment_delay = 30 * second_;
  config_.Welcome = "你好";
  StartGame(ServingEngine("moves c3 d4"));
  std::atomic<int> comments = 0;
  Route("/comment/add", [&comments, comment_delay](const httplib::Request&, httplib::Response&) {
    ++comments;
    std::this_thread::sleep_for(comment_delay);
  });
  utils::Json info = NineByNine();
  info["role"] = -1;
  info["curColor"] = -1;
  info["handsCount"] = 1;
  info["sgf"] = "(;SZ[9]KM[7.5];B[ee])";
  EnterRoom(57);
  ASSERT_TRUE(Link().Deliver("init", {{"game_info", info}}));
  ASSERT_TRUE(Eventually([&comments] { return comments == 1; }));
  const auto posted = std::chrono::steady_clock::now();
  ASSERT_TRUE(Eventually([this] { return Sent("gen_move").size() == 1; }));
  ASSERT_TRUE(Link().Deliver("move", {{"move", {{"x", 2}, {"y", 2}, {"c", 1}}}}));
  ASSERT_TRUE(Eventually([this] { return Sent("gen_move").size() == 2; }));
  EXPECT_LT(std::chrono::steady_clock::now() - posted, comment_delay / 2);
  EXPECT_EQ(Sent("chat").size(), 1u);
  int probes = 0;
  while (std::chrono::steady_clock::now() < posted + comment_delay) {
    EXPECT_TRUE(game_->Responsive()) << "after " << probes << " probes";
    ++probes;
    std::this_thread::sleep_for(second_ / 2);
  }
}

TEST_F(SyncTest, FirstMoveIsStartedByAnUpdateOnlyBeforeAnyMove) {
  StartGame(ServingEngine("moves c3 d4"));
  utils::Json info = NineByNine();
  info["role"] = -1;  // the init itself starts nothing
  InitGame(info);
  ASSERT_THAT(Sent("gen_move"), IsEmpty());

  Deliver("update_game", {{"role", 1}, {"curColor", 1}, {"handsCount", 5}});
  EXPECT_THAT(Sent("gen_move"), IsEmpty());

  Deliver("update_game", {{"handsCount", 0}});
  EXPECT_THAT(
      Sent("gen_move"),
      ElementsAre(WithEnvelope("57", {{"move", {{"x", 2}, {"y", 6}, {"c", "1"}, {"mcnt", 1}}}})));
}

TEST_F(SyncTest, WhiteMovesFirstAfterHandicapStones) {
  StartGame(ServingEngine("moves e5"));
  utils::Json info = NineByNine();
  info["sgf"] = "(;SZ[9]HA[2]AB[cc][gg])";
  info["handicap"] = 2;
  info["role"] = -1;
  info["curColor"] = -1;
  InitGame(info);
  EXPECT_THAT(
      Sent("gen_move"),
      ElementsAre(WithEnvelope("57", {{"move", {{"x", 4}, {"y", 4}, {"c", "-1"}, {"mcnt", 1}}}})));
}

TEST_F(SyncTest, InitInTheMiddleOfAGameStartsTheMoveWhenTheRecordSaysItIsOurs) {
  StartGame(ServingEngine("moves e5"));
  utils::Json info = NineByNine();
  info["sgf"] = "(;SZ[9];B[cc];W[gg])";
  info["handsCount"] = 2;
  InitGame(info);
  EXPECT_THAT(
      Sent("gen_move"),
      ElementsAre(WithEnvelope("57", {{"move", {{"x", 4}, {"y", 4}, {"c", "1"}, {"mcnt", 3}}}})));

  // The same information with the record showing white to move starts nothing.
  info["sgf"] = "(;SZ[9];B[cc])";
  Deliver("init", {{"game_info", info}});
  EXPECT_EQ(Sent("gen_move").size(), 1u);
}

TEST_F(SyncTest, WelcomeIsSentOnEverySynchronisationAtTheFirstMove) {
  config_.Welcome = "你好";
  StartGame(ServingEngine());
  Route("/comment/add", Envelope({{"Status", 1200}}));
  utils::Json info = NineByNine();
  info["role"] = -1;
  info["handsCount"] = 1;
  InitGame(info);
  Deliver("update_game", {{"blackIsOff", 0}});
  const std::string chat = WithEnvelope("57", {{"user_name", "白棋"}, {"content", "你好"}});
  EXPECT_THAT(Sent("chat"), ElementsAre(chat, chat));
}

TEST_F(SyncTest, EngineViewGoesToTheChatOncePerIntervalAndAFailedCommentChangesNoMove) {
  config_.Analysis.Interval = 20;
  config_.Analysis.ChatInterval = 3600;  // far longer than the test, in its short seconds
  StartGame(ServingEngine("analyze kata 0.6 0.4\nmoves e5 c3"));
  Route("/comment/add",
        [](const httplib::Request&, httplib::Response& response) { response.status = 500; });
  InitGame(NineByNine());
  Deliver("move", {{"move", {{"x", 2}, {"y", 2}, {"c", -1}}}});

  EXPECT_THAT(
      Sent("gen_move"),
      ElementsAre(WithEnvelope("57", {{"move", {{"x", 4}, {"y", 4}, {"c", "1"}, {"mcnt", 1}}}}),
                  WithEnvelope("57", {{"move", {{"x", 2}, {"y", 6}, {"c", "1"}, {"mcnt", 3}}}})));
  const std::string line = "Orvex: win rate 60.0%, score lead +3.0, expects e5 A1 pass";
  EXPECT_THAT(Sent("chat"),
              ElementsAre(WithEnvelope("57", {{"user_name", "黑棋"}, {"content", line}})));
  const std::vector<orvex::testing::RecordedRequest> comments = RequestsTo("/comment/add");
  ASSERT_EQ(comments.size(), 1u);
  const utils::Json comment = utils::Json::parse(comments[0].body);
  EXPECT_EQ(comment["content"], line);
  EXPECT_EQ(comment["hand"], 1);
  EXPECT_EQ(output_.CountLog("posting the chat line as a comment failed:"), 1u);
}

TEST_F(SyncTest, PresenceCheckIsAskedOnlyWhenOurColourIsAway) {
  StartGame(ServingEngine());
  utils::Json info = NineByNine();
  info["role"] = -1;
  InitGame(info);
  Deliver("update_game", {{"blackIsOff", 1}});
  EXPECT_THAT(Sent("check_status"), IsEmpty());
  Deliver("update_game", {{"whiteIsOff", 1}});
  EXPECT_THAT(Sent("check_status"), ElementsAre(WithEnvelope("57")));
}

TEST_F(SyncTest, FinishedGameIsDeletedLeftAndTheLobbyEnteredAfterTheLogin) {
  config_.User = {"player", "secret", 1};
  StartGame(ServingEngine());
  Route("/authorize/byaccount", [](const httplib::Request&, httplib::Response& response) {
    response.set_header("usertoken", "fresh");
    response.set_content(R"({"Status":1200,"Result":816})", "application/json");
  });
  utils::Json info = NineByNine();
  info["role"] = -1;
  InitGame(info);

  Deliver("update_game", {{"status", 3}, {"resultDesc", "黑中盘胜"}});

  EXPECT_THAT(SentNames(), ElementsAre("entry_room", "del_my_game", "leave_room", "entry_room"));
  EXPECT_EQ(Sent("del_my_game").front(), WithEnvelope("57"));
  EXPECT_EQ(Sent("leave_room").front(), WithEnvelope("57"));
  // After the login the envelope carries the new user id.
  EXPECT_EQ(Sent("entry_room").back(), R"({"hall":"1","platform":4,"room":"0","user_id":816})");
  EXPECT_EQ(game_->room().Id(), "0");
  EXPECT_TRUE(game_->sync().GameInfo().empty());
  EXPECT_EQ(RequestsTo("/authorize/byaccount").size(), 1u);
  EXPECT_EQ(output_.CountLog("Game Over，Exit Room ：57 Result:黑中盘胜"), 1u);
}

// The login after a game may take long (here the service holds its answer back for 90 of the
// play client's seconds, longer than the service manager's watchdog allows): the events go on
// being applied meanwhile, so the play client stays responsive.
TEST_F(SyncTest, EventsAreAppliedWhileTheLoginAfterAGameIsHeldBack) {
  second_ = 100ms;
  config_.User = {"player", "secret", 1};
  StartGame(ServingEngine());
  std::mutex mutex;
  std::condition_variable answered;
  bool release = false;
  std::atomic<int> logins = 0;
  Route("/authorize/byaccount", [&](const httplib::Request&, httplib::Response& response) {
    ++logins;
    std::unique_lock lock(mutex);
    answered.wait_for(lock, 60s, [&release] { return release; });
    response.set_header("usertoken", "fresh");
    response.set_content(R"({"Status":1200,"Result":816})", "application/json");
  });
  utils::Json info = NineByNine();
  info["role"] = -1;
  InitGame(info);
  ASSERT_TRUE(Link().Deliver("update_game", {{"status", 3}}));
  ASSERT_TRUE(Eventually([&logins] { return logins == 1; }));

  const auto held_until = std::chrono::steady_clock::now() + 90 * second_;
  int probes = 0;
  while (std::chrono::steady_clock::now() < held_until) {
    EXPECT_TRUE(game_->Responsive()) << "after " << probes << " probes";
    ++probes;
    std::this_thread::sleep_for(second_ / 2);
  }
  ASSERT_TRUE(Link().Deliver("waiting", {{"room", 58}}));
  // The session is cleared until the login answers: the room is entered, but the server, which
  // would refuse it, is not told.
  EXPECT_TRUE(Eventually([this] { return game_->room().Id() == "58"; }));
  EXPECT_TRUE(output_.WaitForLog("not logged in: \"entry_room\" not sent"));
  EXPECT_EQ(logins, 1);

  {
    std::lock_guard lock(mutex);
    release = true;
  }
  answered.notify_all();
  game_->Settle();
  EXPECT_EQ(Sent("entry_room").back(), R"({"hall":"1","platform":4,"room":"0","user_id":816})");
}

TEST_F(SyncTest, FinishedGameWithoutAutomaticLoginStaysQuietInTheLobby) {
  StartGame(ServingEngine());
  utils::Json info = NineByNine();
  info["role"] = -1;
  InitGame(info);
  Deliver("update_game", {{"status", 3}});
  EXPECT_THAT(SentNames(), ElementsAre("entry_room", "del_my_game", "leave_room"));
  EXPECT_EQ(game_->room().Id(), "0");
}

}  // namespace
}  // namespace orvex::rtgame::testing
