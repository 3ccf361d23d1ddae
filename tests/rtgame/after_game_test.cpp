// The steps after a game, each checked for what goes out, in which order and when.

#include <gmock/gmock.h>

#include <algorithm>
#include <chrono>

#include "config/config_json.h"
#include "play_fixture.h"

namespace orvex::rtgame::testing {
namespace {

using ::testing::ElementsAre;
using ::testing::IsEmpty;
using namespace std::chrono_literals;
using SteadyClock = std::chrono::steady_clock;

constexpr char kLobbyEntry[] = R"({"hall":"1","platform":4,"room":"0","user_id":816})";

class AfterGameTest : public PlayTest {
 protected:
  AfterGameTest() { second_ = 50ms; }

  void LoginAnswers() {
    Route("/authorize/byaccount", [](const httplib::Request&, httplib::Response& response) {
      response.set_header("usertoken", "fresh");
      response.set_content(R"({"Status":1200,"Result":816})", "application/json");
    });
  }

  // Starts a game in room 57 where the engine, black, is thinking about its first move, with a
  // byo-yomi period of `period` seconds; does not wait for the engine.
  void GameWithEngineThinking(int64_t think_ms, int64_t period) {
    StartGame(ServingEngine("moves D4\nthink " + std::to_string(think_ms)));
    EnterRoom(57);
    utils::Json info = NineByNine();
    info["readSecTime"] = period;
    ASSERT_TRUE(Link().Deliver("init", {{"game_info", info}}));
    ASSERT_TRUE(Eventually([this] {
      const auto commands = EngineCommands();
      return std::ranges::find(commands, "genmove black") != commands.end();
    }));
  }

  // Ends the game and returns how long after it the lobby is entered again.
  SteadyClock::duration UntilTheLobby() {
    const auto ended = SteadyClock::now();
    EXPECT_TRUE(Link().Deliver("update_game", {{"status", 3}, {"resultDesc", "黑中盘胜"}}));
    EXPECT_TRUE(Eventually([this] { return Sent("entry_room").size() == 2; }));
    return SteadyClock::now() - ended;
  }

  // Where in the log the first line holding `text` is.
  size_t LogPosition(const std::string& text) const {
    const std::vector<std::string> lines = output_.LogLines();
    auto found = std::ranges::find_if(
        lines, [&text](const std::string& line) { return line.find(text) != std::string::npos; });
    EXPECT_NE(found, lines.end()) << text;
    return static_cast<size_t>(found - lines.begin());
  }
};

// The game ends while the engine thinks (5 s) about a move that is no longer wanted: the lobby is
// entered one byo-yomi period (20 of the play client's seconds, 1 s here) after the login, not
// before, and not as late as the engine's answer.
TEST_F(AfterGameTest, TheLobbyWaitsOneByoYomiPeriodWhileTheEngineThinks) {
  config_.User = {"player", "secret", 1};
  LoginAnswers();
  GameWithEngineThinking(5000, 20);

  const SteadyClock::duration waited = UntilTheLobby();

  EXPECT_GE(waited, 20 * second_);
  EXPECT_LT(waited, 4s);
  EXPECT_THAT(SentNames(), ElementsAre("entry_room", "del_my_game", "leave_room", "entry_room"));
  EXPECT_EQ(Sent("leave_room").front(), WithEnvelope("57"));
  EXPECT_EQ(Sent("entry_room").back(), kLobbyEntry);
  EXPECT_THAT(Sent("gen_move"), IsEmpty());
  // The log line, then (with "leave_room" already out) the reload, then the login.
  EXPECT_LT(LogPosition("Game Over，Exit Room ：57 Result:黑中盘胜"),
            LogPosition("configuration read again"));
  EXPECT_LT(LogPosition("configuration read again"), LogPosition("success login"));
  EXPECT_EQ(RequestsTo("/authorize/byaccount").size(), 1u);
}

// The engine's stale answer (after 0.4 s) ends the wait long before the period (100 of the play
// client's seconds, 5 s here) is over.
TEST_F(AfterGameTest, TheEnginesStaleAnswerEndsTheWaitEarly) {
  config_.User = {"player", "secret", 1};
  LoginAnswers();
  GameWithEngineThinking(400, 100);

  const SteadyClock::duration waited = UntilTheLobby();

  EXPECT_GE(waited, 100ms);
  EXPECT_LT(waited, 100 * second_ / 2);
  EXPECT_EQ(Sent("entry_room").back(), kLobbyEntry);
  EXPECT_THAT(Sent("gen_move"), IsEmpty());
}

// With no move being thought about the lobby follows the login at once.
TEST_F(AfterGameTest, WithTheEngineIdleTheLobbyFollowsTheLogin) {
  config_.User = {"player", "secret", 1};
  LoginAnswers();
  StartGame(ServingEngine());
  utils::Json info = NineByNine();
  info["role"] = -1;
  info["readSecTime"] = 100;
  InitGame(info);

  EXPECT_LT(UntilTheLobby(), 100 * second_ / 2);
  EXPECT_EQ(Sent("entry_room").back(), kLobbyEntry);
}

// Automatic login turned off during the game: the configuration read after it has no token and no
// user id, nothing logs the account in, and the lobby is not entered; what goes out later carries
// user id 0.
TEST_F(AfterGameTest, AutomaticLoginTurnedOffLeavesTheAccountLoggedOut) {
  config_.User = {"player", "secret", 1};
  LoginAnswers();
  StartGame(ServingEngine());
  utils::Json info = NineByNine();
  info["role"] = -1;
  InitGame(info);
  config::Config turned_off = config_;
  turned_off.User.Auto = false;
  WriteFile("config.json", config::EncodeConfig(turned_off));

  Deliver("update_game", {{"status", 3}});

  EXPECT_THAT(SentNames(), ElementsAre("entry_room", "del_my_game", "leave_room"));
  EXPECT_EQ(game_->room().Id(), "0");
  EXPECT_FALSE(session_.LoggedIn());
  EXPECT_FALSE(session_.LoginUnderWay());
  EXPECT_EQ(session_.Token(), "");
  EXPECT_THAT(RequestsTo("/authorize/byaccount"), IsEmpty());

  Deliver("waiting", {{"room", 58}});
  EXPECT_EQ(Sent("entry_room").back(), R"({"hall":"1","platform":4,"room":"58","user_id":0})");
}

// A save that fails names the game that just finished, not an older one still waiting to be
// written.
TEST_F(AfterGameTest, AFailedSaveNamesTheGameJustFinished) {
  WriteFile("games", "a file where the games folder should be");
  StartGame(ServingEngine());
  for (int room : {57, 58}) {
    utils::Json info = NineByNine();
    info["role"] = -1;
    EnterRoom(room);
    Deliver("init", {{"game_info", info}});
    Deliver("update_game", {{"status", 3}});
  }
  EXPECT_EQ(output_.CountLog("the finished game could not be saved (room 57)"), 1u);
  EXPECT_EQ(output_.CountLog("the finished game could not be saved (room 58)"), 1u);
}

}  // namespace
}  // namespace orvex::rtgame::testing
