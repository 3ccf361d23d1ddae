/*
 * Checks how the play client dials, logs in, keeps and ends its connection to the real-time
 * server, and how loading the engine fits around the dial. Instead of a server, the tests raise
 * connection events and deliver server events on recorded links, then look at what was sent, which
 * URLs were dialled and what was logged. Tests about a running client begin with StartGame; those
 * about the start itself store the configuration with SetConfig and call NewGame. Waits are
 * counted in `second_`, the play client's own length of a second, so the pauses under test scale
 * with it.
 */
#include <gmock/gmock.h>

#include <algorithm>
#include <bit>
#include <fstream>
#include <future>
#include <mutex>
#include <thread>

#include "play_fixture.h"

namespace orvex::rtgame::testing {
namespace {

using ::testing::ElementsAre;
using ::testing::HasSubstr;
using ::testing::IsEmpty;

TEST(ConnectionUrl, TakesHostAndPortOfTheRealTimeUrl) {
  struct UrlCase {
    const char* url;
    const char* connection;
  };
  // A missing port, port 0 and a port that is not a number (x1) all become 80. The path and the
  // user name are dropped, and an https URL still gives a ws connection.
  const UrlCase cases[] = {
      {"http://rt.example.com", "ws://rt.example.com:80/socket.io/?EIO=3&transport=websocket"},
      {"http://rt.example.com:0", "ws://rt.example.com:80/socket.io/?EIO=3&transport=websocket"},
      {"http://rt.example.com:8080/any/path",
       "ws://rt.example.com:8080/socket.io/?EIO=3&transport=websocket"},
      {"https://127.0.0.1:18081", "ws://127.0.0.1:18081/socket.io/?EIO=3&transport=websocket"},
      {"http://user@host:x1", "ws://host:80/socket.io/?EIO=3&transport=websocket"},
      {"http://host:65535", "ws://host:65535/socket.io/?EIO=3&transport=websocket"},
  };
  for (const UrlCase& row : cases) {
    auto url = ConnectionUrlFor(row.url);
    ASSERT_TRUE(url.ok()) << row.url;
    EXPECT_EQ(*url, row.connection) << row.url;
  }
  // A URL without a scheme and a port above 65535 are errors; they do not fall back to port 80 as
  // x1 does.
  EXPECT_FALSE(ConnectionUrlFor("no scheme").ok());
  EXPECT_FALSE(ConnectionUrlFor("http://host:65536").ok());
}

class ConnectionTest : public PlayTest {};

TEST_F(ConnectionTest, HandlersAreInPlaceBeforeTheConnectionStarts) {
  StartGame(ServingEngine());
  EXPECT_TRUE(Link().Started());
  EXPECT_THAT(recorder_.DialedUrls(), ElementsAre(*ConnectionUrlFor(Options().endpoints.rt_url)));
  EXPECT_EQ(output_.CountLog("on connect,client_id is sid-1"), 1u);
  EnterRoom(57);
  // The payload holds only an unknown key, so each handler also has to get through an event whose
  // usual fields are absent.
  for (const char* event :
       {"userinfo", "init", "update_game", "move", "waiting", "gg_undo", "draw", "area_scoring"}) {
    EXPECT_TRUE(Link().Deliver(event, {{"unknown", 1}})) << event;
  }
  EXPECT_TRUE(Link().DeliverTexts("notice", {}));
}

TEST_F(ConnectionTest, EnvelopeCarriesHallRoomUserAndPlatformInKeyOrder) {
  StartGame(ServingEngine());
  utils::Json info = NineByNine();
  info["status"] = 0;
  InitGame(info);  // "ready" follows the "init" of a game not started
  // The room given here goes into this one envelope only: the room the client is in stays 57, as
  // the last check shows.
  game_->lobby().DeleteMyGame("99");
  EXPECT_THAT(Sent("ready"), ElementsAre(R"({"hall":"1","platform":4,"room":"57","user_id":815})"));
  EXPECT_THAT(Sent("del_my_game"),
              ElementsAre(R"({"hall":"1","platform":4,"room":"99","user_id":815})"));
  EXPECT_EQ(game_->room().Id(), "57");
}

// Login runs on a thread of its own because it blocks until the link reports its connection. The
// timeout shows that it is still waiting, and raising "connection" is what lets login.get()
// return.
TEST_F(ConnectionTest, LoginWaitsForTheFirstConnection) {
  config_.GTPPath = ServingEngine();
  SetConfig(config_);
  auto game = NewGame(config_store_, session_, status_board_, games_, Options());
  ASSERT_TRUE(game.ok()) << game.error().text;
  game_ = std::move(*game);
  auto login = std::async(std::launch::async, [this] { game_->Login(); });
  EXPECT_EQ(login.wait_for(second_ * 10), std::future_status::timeout);
  EXPECT_THAT(Sent("login"), IsEmpty());
  Link().Raise("connection");
  login.get();
  EXPECT_THAT(Sent("login"), ElementsAre(R"({"hall":"1","token":"tok"})"));
  // The link is up by now, so a second Login returns without another "connection" event.
  game_->Login();
  EXPECT_EQ(Sent("login").size(), 2u);
}

TEST_F(ConnectionTest, LostConnectionIsRedialledAndLoggedInAgain) {
  StartGame(ServingEngine());
  EnterRoom(57);
  auto first = recorder_.Latest();
  first->Raise("disconnection");
  ASSERT_TRUE(recorder_.WaitForLinks(2));
  auto second = recorder_.Latest();
  ASSERT_TRUE(second->WaitForSent(1));
  EXPECT_EQ(second->SentEvents().front(), (SentEvent{"login", R"({"hall":"1","token":"tok"})"}));
  EXPECT_EQ(output_.CountLog("on disconnect"), 1u);

  // After a redial the server's "userinfo" is the cue to go back into the room: the client still
  // remembers 57 and enters it on the new link.
  Deliver("userinfo", {{"user_name", "机器人"}, {"user_id", 815}});
  EXPECT_EQ(second->SentEvents().back(), (SentEvent{"entry_room", WithEnvelope("57")}));
  EXPECT_EQ(
      output_.CountLog("The successful connection of the instant game server，your name is:机器人"),
      1u);
  EXPECT_EQ(game_->lobby().UserName(), "机器人");
}

TEST_F(ConnectionTest, ErrorEventClosesTheOldConnectionBeforeTheRedial) {
  StartGame(ServingEngine());
  auto first = recorder_.Latest();
  first->Raise("error");
  ASSERT_TRUE(recorder_.WaitForLinks(2));
  // The second link already exists at this point, so the old one must have been closed by the time
  // the redial is done.
  EXPECT_TRUE(first->Closed());
  EXPECT_FALSE(recorder_.Latest()->Closed());
  EXPECT_EQ(output_.CountLog("on error"), 1u);
}

TEST_F(ConnectionTest, EventsOfAReplacedConnectionDoNotCloseTheNewOne) {
  StartGame(ServingEngine());
  auto first = recorder_.Latest();
  first->Raise("error");
  ASSERT_TRUE(recorder_.WaitForLinks(2));
  // Waiting for the login on the new link makes sure the redial is complete before the old link
  // reports its late disconnection.
  ASSERT_TRUE(recorder_.Latest()->WaitForSent(1));
  ASSERT_TRUE(first->Raise("disconnection"));
  // A redial would follow within one period; give it several.
  std::this_thread::sleep_for(second_ * 20);
  EXPECT_EQ(recorder_.Links().size(), 2u);
  EXPECT_FALSE(recorder_.Latest()->Closed());
}

TEST_F(ConnectionTest, UnreachableServerIsRetriedOncePerPeriodAndLoggedWithoutALineEach) {
  StartGame(ServingEngine());
  recorder_.Refuse(true);
  recorder_.Latest()->Raise("disconnection");
  // Waiting for this line guarantees at least four refused dials before the server accepts again.
  ASSERT_TRUE(output_.WaitForLog("redial failed 4 times since "));
  recorder_.Refuse(false);
  ASSERT_TRUE(recorder_.WaitForLinks(2));
  ASSERT_TRUE(recorder_.Latest()->WaitForSent(1));
  EXPECT_EQ(recorder_.Latest()->SentEvents().front().event, "login");
  // Refused dials are recorded too; the two taken off are the first connection and the redial that
  // succeeded.
  const size_t failures = recorder_.DialedUrls().size() - 2;
  EXPECT_GE(failures, 4u);
  EXPECT_EQ(output_.CountLog("redial failed: connection refused"), 1u);
  // The first failure has its own line, with a colon; after that a line comes only when the count
  // reaches a power of two. With 5 failures bit_width gives 3, so 2 lines are expected, for the
  // 2nd and the 4th.
  EXPECT_EQ(output_.CountLog("redial failed "), static_cast<size_t>(std::bit_width(failures) - 1));
  EXPECT_EQ(output_.CountLog("redial succeeded after " + std::to_string(failures) + " failures"),
            1u);
  EXPECT_EQ(output_.CountPrinted("connection refused"), 0u);
  // The replaced connection has ended and none of its handlers runs: it is destroyed.
  EXPECT_TRUE(recorder_.Links().front()->Gone());
}

TEST_F(ConnectionTest, DestroyingThePlayClientEndsAHandlerThatIsWaiting) {
  // With a second this long the pause before "ready" cannot run out during the test, so
  // game_.reset() returns only if it cuts the waiting handler short.
  second_ = std::chrono::hours(1);
  StartGame(ServingEngine());
  utils::Json info = NineByNine();
  info["status"] = 1;  // "ready" follows after a pause of three hours
  EnterRoom(57);
  ASSERT_TRUE(Link().Deliver("init", {{"game_info", info}}));
  ASSERT_TRUE(output_.WaitForLog("sending ready to server"));
  game_.reset();
  EXPECT_THAT(Sent("ready"), IsEmpty());
  EXPECT_TRUE(recorder_.Latest()->Gone());
}

TEST_F(ConnectionTest, NewGameReportsAnEngineThatCannotStart) {
  config_.GTPPath = PathOf("no-such-engine");
  SetConfig(config_);
  auto game = NewGame(config_store_, session_, status_board_, games_, Options());
  ASSERT_FALSE(game.ok());
  // The engine is loaded before the server is dialled, so a failed load leaves no connection
  // behind.
  EXPECT_THAT(recorder_.DialedUrls(), IsEmpty());
  EXPECT_EQ(output_.CountLog("loading gtp"), 1u);
}

TEST_F(ConnectionTest, AnEngineThatLoadsIsReportedWhileItLoadsAndAnnouncedOnceReady) {
  std::vector<std::chrono::milliseconds> heard;
  std::mutex heard_mutex;
  // The callback keeps references to `heard` and its mutex. Both are declared before the game and
  // therefore outlive it.
  GameOptions options = Options();
  options.engine_loading = [&](std::chrono::milliseconds spent) {
    std::lock_guard lock(heard_mutex);
    heard.push_back(spent);
  };
  // Reports come every 10 of the play client's short seconds; the engine loads for far longer.
  config_.GTPPath = ServingEngine("delay protocol_version " + std::to_string(40 * second_.count()));
  // The delay is 40 short seconds, four times the reporting interval, which leaves room for
  // several reports.
  SetConfig(config_);
  auto game = NewGame(config_store_, session_, status_board_, games_, std::move(options));
  ASSERT_TRUE(game.ok()) << game.error().text;

  const std::vector<std::string> lines = output_.LogLines();
  auto line_with = [&lines](const std::string& text) {
    return std::find_if(lines.begin(), lines.end(),
                        [&text](const std::string& line) { return line.find(text) != line.npos; });
  };
  const auto loading = line_with("is still loading: ");
  const auto ready = line_with("is ready: it loaded in ");
  const auto success = line_with("loaded gtp success");
  ASSERT_NE(loading, lines.end());
  ASSERT_NE(ready, lines.end());
  ASSERT_NE(success, lines.end());
  EXPECT_LT(loading, ready);
  EXPECT_LT(ready, success);
  std::lock_guard lock(heard_mutex);
  EXPECT_FALSE(heard.empty());
  // A slow load is not counted as a restart of the engine.
  EXPECT_EQ(status_board_.Read().engine.restarts, 0);
}

TEST_F(ConnectionTest, NewGameReportsAFailedDial) {
  config_.GTPPath = ServingEngine();
  SetConfig(config_);
  recorder_.Refuse(true);
  auto game = NewGame(config_store_, session_, status_board_, games_, Options());
  ASSERT_FALSE(game.ok());
  // The text of the dial error reaches the caller of NewGame unchanged.
  EXPECT_EQ(game.error().text, "connection refused");
}

TEST_F(ConnectionTest, ReplacedEngineIsStopped) {
  // The shell notes when its engine has ended.
  WriteFile("engine.sh", std::string(FAKE_ENGINE_PATH) + " " +
                             WriteFile("script", "read\nout = 2\\n\\n\nwait-eof\n") +
                             "\necho ended >> " + PathOf("ended") + "\n");
  // The engine answers one command and then waits for the end of its input, so "ended" is written
  // only after the client has let go of it. The file is read straight after LoadGTP with no wait,
  // which means LoadGTP may return only once the old engine is gone.
  StartGame("/bin/sh " + PathOf("engine.sh"));
  ASSERT_TRUE(game_->LoadGTP().ok());
  EXPECT_EQ(output_.CountLog("loaded gtp success"), 2u);
  std::ifstream ended(PathOf("ended"));
  std::string line;
  EXPECT_TRUE(std::getline(ended, line));
  EXPECT_EQ(line, "ended");
}

}  // namespace
}  // namespace orvex::rtgame::testing
