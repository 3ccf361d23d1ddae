// The account logged in again while the play client runs: after the server refused its token, and
// after a game while the link was redialled. Nothing that needs a session goes out without one.

#include <gmock/gmock.h>

#include <algorithm>
#include <atomic>

#include "play_fixture.h"

namespace orvex::rtgame::testing {
namespace {

using ::testing::ElementsAre;
using ::testing::IsEmpty;

// The fixture's session starts with "tok", so "tok-2" proves that a login used the newly fetched
// token.
constexpr char kNewLogin[] = R"({"hall":"1","token":"tok-2"})";
// The text in parentheses is the message of the "unauthorized" event the tests deliver.
constexpr char kRefused[] =
    "the real-time server refused the login token (unknown token): logging the account in again";

class ReloginTest : public PlayTest {
 protected:
  // config_ is changed here, before a test's StartGame installs it. The route checks service_up_
  // on each request, so a test can make the account login fail and recover while the client runs.
  // On success the new token travels in the "usertoken" header and the user id stays 815.
  ReloginTest() {
    config_.User = {.Account = "bot", .Password = "pw", .Auto = true};
    Route("/authorize/byaccount", [this](const httplib::Request&, httplib::Response& response) {
      if (!service_up_) {
        response.status = 500;
        return;
      }
      response.set_header("usertoken", "tok-2");
      response.set_content(R"({"Status":1200,"Result":815,"Message":"ok"})", "application/json");
    });
  }

  void ListGames(const utils::Json& games) {
    Route("/api/game.melist/1/815", Envelope({{"Status", 1200}, {"Result", games}}));
  }

  /// The events sent on `link` from the `from`th on, by name.
  static std::vector<std::string> NamesFrom(const RecordedLink& link, size_t from) {
    std::vector<std::string> names;
    // One snapshot, so the size and the elements agree even if the client emits meanwhile.
    const std::vector<SentEvent> sent = link.SentEvents();
    for (size_t i = from; i < sent.size(); ++i) names.push_back(sent[i].event);
    return names;
  }

  // Atomic because the test's thread sets it while the HTTP server answers requests.
  std::atomic<bool> service_up_{true};
};

// The room expected afterwards depends on both the room held before and what the service lists: 57
// is kept when listed, otherwise the client is in "0", the lobby.
struct RefusalCase {
  const char* name;
  bool in_game;
  utils::Json listed;  // the account's games after the refusal
  const char* room_after;
};

TEST_F(ReloginTest, RefusedTokenLogsInAgainAndReturnsToTheRoomTheServerStillHas) {
  const RefusalCase cases[] = {
      {"in the lobby", false, utils::Json::array(), "0"},
      {"in a game the server still has", true, utils::Json::array({{{"id", 57}, {"status", 2}}}),
       "57"},
      {"in a game the server has lost", true, utils::Json::array(), "0"},
  };
  // A running total, because the captured output spans all rows while each row has its own play
  // client.
  size_t refusals = 0;
  for (const RefusalCase& row : cases) {
    SCOPED_TRACE(row.name);
    StartGame(ServingEngine());
    // Empty for the first "userinfo", so the row's list takes effect only after the refusal.
    ListGames(utils::Json::array());
    Deliver("userinfo", {{"user_name", "bot"}, {"user_id", 815}});
    if (row.in_game) InitGame(NineByNine());
    ListGames(row.listed);
    // Marks where the refusal starts; NamesFrom skips what entering the lobby and the game sent.
    const size_t before = Link().SentEvents().size();

    Deliver("unauthorized", {{"message", "unknown token"}});
    EXPECT_EQ(output_.CountLog(kRefused), ++refusals);
    // Nothing but "login" may go out yet: the room is entered once the server answers with
    // "userinfo".
    ASSERT_THAT(NamesFrom(Link(), before), ElementsAre("login"));
    EXPECT_EQ(Sent("login").back(), kNewLogin);
    EXPECT_EQ(session_.Token(), "tok-2");

    Deliver("userinfo", {{"user_name", "bot"}, {"user_id", 815}});
    // With 57 listed as being played the client enters "57" again; with an empty list it enters
    // "0", and the status board then shows no game.
    EXPECT_EQ(Link().SentEvents().back(), (SentEvent{"entry_room", WithEnvelope(row.room_after)}));
    EXPECT_EQ(game_->room().Id(), row.room_after);
    EXPECT_EQ(status_board_.Read().game.has_value(), std::string(row.room_after) != "0");
    game_.reset();
  }
  // Only the third row loses a game: the first had none and the second keeps its own.
  EXPECT_EQ(output_.CountLog("the game in room 57 is no longer on the server: back to the lobby"),
            1u);
}

TEST_F(ReloginTest, TheServerRefusingAgainDuringTheLoginStartsNoSecondOne) {
  service_up_ = false;
  StartGame(ServingEngine());
  Deliver("userinfo", {{"user_name", "bot"}, {"user_id", 815}});
  // Delivered through the link without settling, since the login this starts can't finish while
  // the service answers 500.
  ASSERT_TRUE(Link().Deliver("unauthorized", {{"message", "unknown token"}}));
  // Proves that the first login is under way and retrying before the second refusal arrives.
  ASSERT_TRUE(output_.WaitForLog("login failed: "));
  ASSERT_TRUE(Link().Deliver("unauthorized", {{"message", "unknown token"}}));
  service_up_ = true;
  ASSERT_TRUE(Eventually([this] { return !Sent("login").empty(); }));
  // Waits for remaining work, so a second login, had one been started, would show in the counts
  // below. Both refusals are logged, yet they share one account login and one "login" event.
  game_->Settle();
  EXPECT_EQ(output_.CountLog(kRefused), 2u);
  EXPECT_EQ(output_.CountLog("success login"), 1u);
  EXPECT_THAT(Sent("login"), ElementsAre(kNewLogin));
}

// Without automatic login the refusal is logged in other words and nothing is sent, neither
// "login" nor a room entry.
TEST_F(ReloginTest, WithAutomaticLoginOffARefusedTokenLeavesTheAccountLoggedOut) {
  config_.User.Auto = false;
  StartGame(ServingEngine());
  Deliver("userinfo", {{"user_name", "bot"}, {"user_id", 815}});
  const size_t before = Link().SentEvents().size();
  Deliver("unauthorized", {{"message", "unknown token"}});
  game_->Settle();
  EXPECT_EQ(output_.CountLog("the real-time server refused the login token (unknown token): "
                             "automatic login is off, so the account stays logged out"),
            1u);
  EXPECT_EQ(output_.CountLog(kRefused), 0u);
  EXPECT_THAT(NamesFrom(Link(), before), IsEmpty());
}

// The login after a game fails for a while; a redial meanwhile has no token to send. Once the
// login works, "login" goes out on the new connection before anything else.
TEST_F(ReloginTest, RedialDuringTheLoginAfterAGameWaitsForTheNewToken) {
  StartGame(ServingEngine());
  ListGames(utils::Json::array());
  InitGame(NineByNine());
  service_up_ = false;
  // Not Deliver: settling would wait for the login, which is failing.
  ASSERT_TRUE(Link().Deliver("update_game", {{"status", 3}}));
  // The game is over and its login is now failing, so the disconnection falls in the time without
  // a token.
  ASSERT_TRUE(output_.WaitForLog("login failed: "));

  Link().Raise("disconnection");
  ASSERT_TRUE(recorder_.WaitForLinks(2));
  // Without this wait the empty list below could merely mean that the client had not reached its
  // login on the new connection yet.
  ASSERT_TRUE(output_.WaitForLog("the real-time login waits for the account login"));
  auto second = recorder_.Latest();
  EXPECT_THAT(second->SentEvents(), IsEmpty());

  service_up_ = true;
  // The waiting login must go out by itself when the token arrives; the test raises no further
  // event.
  ASSERT_TRUE(second->WaitForSent(1));
  game_->Settle();
  EXPECT_THAT(NamesFrom(*second, 0), ElementsAre("login"));
  EXPECT_EQ(second->Payloads("login").front(), kNewLogin);
  // The finished game is not entered again: the answer to the login leads to room "0".
  Deliver("userinfo", {{"user_name", "bot"}, {"user_id", 815}});
  EXPECT_THAT(NamesFrom(*second, 0), ElementsAre("login", "entry_room"));
  EXPECT_EQ(second->SentEvents().back(), (SentEvent{"entry_room", WithEnvelope("0")}));
}

}  // namespace
}  // namespace orvex::rtgame::testing
