#include <gmock/gmock.h>

#include <thread>

#include "play_fixture.h"

namespace orvex::rtgame::testing {
namespace {

using ::testing::ElementsAre;
using ::testing::IsEmpty;

class LobbyTest : public PlayTest {
 protected:
  void Invite(const std::string& id) {
    ASSERT_TRUE(Link().DeliverTexts("notice", {{"type", "invite"}, {"invite_id", id}}));
  }

  void LogIn() {
    Route("/api/game.melist/1/815", Envelope({{"Status", 1200}, {"Result", utils::Json::array()}}));
    Deliver("userinfo", {{"user_name", "bot"}, {"user_id", 815}});
  }
};

struct InviteCase {
  const char* name;
  utils::Json changes;
  bool accepted;
  const char* line;  // the line logged before the refusal, if any
};

TEST_F(LobbyTest, InvitationsInTheLobbyAreFiltered) {
  config_.Game.AcceptHandicap = 1;
  config_.Game.AcceptBlack = std::vector<std::string>{"u9"};
  config_.Game.AcceptSection = 300;
  StartGame(ServingEngine());
  const InviteCase cases[] = {
      {"within every limit", utils::Json::object(), true, ""},
      {"main time two hours", {{"regular_time", 7200}}, true, ""},
      {"main time over two hours",
       {{"regular_time", 7201}},
       false,
       "此邀请为主时间超过2个小时，拒绝邀请"},
      {"byo-yomi two minutes", {{"readsec_time", 120}}, true, ""},
      {"byo-yomi over two minutes",
       {{"readsec_time", 121}},
       false,
       "此邀请为对读秒时间超过2分钟，拒绝邀请"},
      {"handicap at the limit", {{"handicap", 1}}, true, ""},
      {"handicap over the limit", {{"handicap", 2}}, false, ""},
      {"creator on the black list",
       {{"create_by", "u9"}},
       false,
       "甲 在邀请黑名单中，拒绝此人的邀请"},
      {"black list compares case", {{"create_by", "U9"}}, true, ""},
      {"score difference at the limit", {{"creator_score", 1300}}, true, ""},
      {"score difference over the limit",
       {{"creator_score", 1300.5}},
       false,
       "甲 的积分不在邀请积分差中，拒绝此邀请。"},
  };
  int number = 0;
  for (const InviteCase& row : cases) {
    SCOPED_TRACE(row.name);
    utils::Json detail{{"regular_time", 600},  {"readsec_time", 30},   {"handicap", 0},
                       {"create_by", "u1"},    {"creator_name", "甲"}, {"accepter_score", 1000},
                       {"creator_score", 1100}};
    detail.update(row.changes);
    const std::string id = "inv" + std::to_string(++number);
    Route("/get_rule/" + id, Envelope({{"Status", 1200}, {"Result", detail}}));
    const size_t lines_before = output_.LogLines().size();
    Invite(id);
    const std::vector<std::string> lines = output_.LogLines();
    std::vector<std::string> logged(lines.begin() + static_cast<long>(lines_before), lines.end());
    const std::string answer = row.accepted ? "invite" : "refuse_invite";
    EXPECT_EQ(Link().SentEvents().back(),
              (SentEvent{answer, WithEnvelope("0", {{"rule_id", id}})}));
    std::vector<std::string> expected;
    if (*row.line != '\0') expected.push_back(row.line);
    expected.push_back(row.accepted ? "Automatic accept invite,invite Id: " + id
                                    : "Automatic refusal invite,invite Id: " + id);
    EXPECT_EQ(logged, expected);
  }
}

TEST_F(LobbyTest, ScoreDifferenceIsNotComparedWithSectionMinusOne) {
  config_.Game.AcceptSection = -1;
  StartGame(ServingEngine());
  Route("/get_rule/7",
        Envelope({{"Status", 1200}, {"Result", {{"accepter_score", 0}, {"creator_score", 5000}}}}));
  Invite("7");
  EXPECT_THAT(Sent("invite"), ElementsAre(WithEnvelope("0", {{"rule_id", "7"}})));
}

TEST_F(LobbyTest, InvitationWithoutDetailIsJudgedOnEmptyValues) {
  config_.Game.AcceptBlack = std::vector<std::string>{""};
  StartGame(ServingEngine());
  Route("/get_rule/8", Envelope({{"Status", 1200}}));
  Invite("8");
  EXPECT_THAT(Sent("refuse_invite"), ElementsAre(WithEnvelope("0", {{"rule_id", "8"}})));
}

TEST_F(LobbyTest, InvitationWhoseDetailCannotBeReadIsRefused) {
  StartGame(ServingEngine());
  Invite("9");  // nothing answers /get_rule/9 but a 404
  EXPECT_THAT(Sent("refuse_invite"), ElementsAre(WithEnvelope("0", {{"rule_id", "9"}})));
  EXPECT_EQ(output_.CountLog("invitation detail request failed: 请求失败404"), 1u);
}

TEST_F(LobbyTest, InvitationDuringAGameIsRefusedUnlessAcceptingInvitations) {
  StartGame(ServingEngine());
  EnterRoom(57);
  Invite("10");
  EXPECT_THAT(Sent("refuse_invite"), ElementsAre(WithEnvelope("57", {{"rule_id", "10"}})));
  game_->lobby().Accept();
  Invite("11");
  EXPECT_EQ(Sent("refuse_invite").size(), 1u);
  EXPECT_THAT(Sent("invite"), IsEmpty());
  ASSERT_TRUE(Link().DeliverTexts("notice", {{"type", "message"}, {"invite_id", "12"}}));
  EXPECT_THAT(SentNames(), ElementsAre("entry_room", "refuse_invite"));
}

TEST_F(LobbyTest, WaitingEntersTheNamedRoom) {
  StartGame(ServingEngine());
  Deliver("waiting", {{"room", 1234}});
  Deliver("waiting", {{"room", 12.7}});
  Deliver("waiting", {{"room", "99"}});
  EXPECT_THAT(Sent("entry_room"), ElementsAre(WithEnvelope("1234"), WithEnvelope("12")));
  EXPECT_EQ(output_.CountLog("entring room,Room Id： 1234"), 1u);
}

TEST_F(LobbyTest, LobbyInitStartsTheConfiguredMode) {
  StartGame(ServingEngine());
  LogIn();
  struct ModeCase {
    config::MatchMode flag;
    const char* line;
  };
  for (const ModeCase& row :
       {ModeCase{config::MatchMode::kAccept, "Open automatically accept the invitation"},
        ModeCase{config::MatchMode::kClosed, "current mode is close"}}) {
    config_.Game.Flag = row.flag;
    SetConfig(config_);
    Deliver("init", utils::Json::object());
    EXPECT_EQ(output_.CountLog(row.line), 1u);
  }
  EXPECT_THAT(Sent("match"), IsEmpty());
  EXPECT_EQ(RequestsTo("/api/game.melist/1/815").size(), 2u);
}

TEST_F(LobbyTest, OneMatchingLoopSendsAtOnceOnEveryReturnToTheLobby) {
  second_ = std::chrono::hours(1);  // no send of the loop's own pace falls within the test
  config_.Game.MatchKey = 7;
  StartGame(ServingEngine());
  LogIn();
  for (size_t init = 1; init <= 3; ++init) {
    Deliver("init", utils::Json::object());
    ASSERT_TRUE(output_.WaitForPrinted("send matching\n", init));
  }
  // A second loop would send once more; give it time to show.
  std::this_thread::sleep_for(std::chrono::milliseconds(200));
  const std::string match = WithEnvelope("0", {{"type", 1}, {"key", 7}, {"user_token", "tok"}});
  EXPECT_THAT(Sent("match"), ElementsAre(match, match, match));
  EXPECT_EQ(output_.CountLog("Automatic starting matching"), 3u);
  EXPECT_EQ(game_->lobby().MatchKey(), 7);
}

// In mode 1 a lobby "init" that finds the account's unfinished game enters it, and sends no
// "match" on the way: one would pair the play client with a second game. The matching loop
// already runs from an earlier lobby "init", and is asked to send at once by each later one; the
// finding is repeated, since a "match" would go out only when the loop looks at the room first.
TEST_F(LobbyTest, UnfinishedGameFoundAtALobbyInitIsEnteredWithNoMatchBeforeIt) {
  second_ = std::chrono::hours(1);  // the loop sends only when the lobby asks it to
  config_.Game.Flag = config::MatchMode::kMatch;
  StartGame(ServingEngine());
  LogIn();
  Deliver("init", utils::Json::object());
  ASSERT_TRUE(Eventually([this] { return Sent("match").size() == 1; }));
  Route("/api/game.melist/1/815",
        Envelope({{"Status", 1200}, {"Result", {{{"id", 812}, {"status", 2}}}}}));

  for (int finding = 0; finding < 25; ++finding) {
    SCOPED_TRACE(finding);
    Deliver("waiting", {{"room", 0}});
    const size_t before = Link().SentEvents().size();
    Deliver("init", utils::Json::object());
    game_->Settle();
    const std::vector<SentEvent> sent = Link().SentEvents();
    ASSERT_GT(sent.size(), before);
    EXPECT_EQ(sent[before], (SentEvent{"entry_room", WithEnvelope("812")}));
  }
  // A send of the loop under way would show by now.
  std::this_thread::sleep_for(std::chrono::milliseconds(200));
  EXPECT_EQ(Sent("match").size(), 1u);
}

TEST_F(LobbyTest, MatchingPausesInAGameAndResumesInTheLobby) {
  StartGame(ServingEngine());
  LogIn();
  Deliver("init", utils::Json::object());
  ASSERT_TRUE(output_.WaitForPrinted("send matching\n", 2));
  EnterRoom(57);
  const size_t in_lobby = Sent("match").size();
  // Several matching periods in the room: at most a send already under way when it was entered.
  std::this_thread::sleep_for(second_ * 50);
  EXPECT_LE(Sent("match").size(), in_lobby + 1);
  Deliver("waiting", {{"room", 0}});
  EXPECT_TRUE(output_.WaitForPrinted("send matching\n", in_lobby + 2));
}

TEST_F(LobbyTest, NoMatchingWhileTheAccountLogsIn) {
  StartGame(ServingEngine());
  LogIn();
  session_.BeginLogin();  // as after a game, until the account login succeeds again
  Deliver("init", utils::Json::object());
  ASSERT_TRUE(output_.WaitForLog("Automatic starting matching"));
  std::this_thread::sleep_for(second_ * 50);
  EXPECT_THAT(Sent("match"), IsEmpty());
  session_.Establish("tok-2", 815);
  // The line is printed before its event is sent: the second line follows the first event.
  ASSERT_TRUE(output_.WaitForPrinted("send matching\n", 2));
  EXPECT_EQ(Sent("match").front(),
            WithEnvelope(
                "0", {{"type", 1}, {"key", game_->lobby().MatchKey()}, {"user_token", "tok-2"}}));
}

// Until the login succeeds the server would refuse the answer (its envelope would carry the user id
// the login is about to replace).
TEST_F(LobbyTest, NothingNeedingASessionIsSentWhileTheAccountLogsIn) {
  config_.Game.Flag = config::MatchMode::kAccept;
  StartGame(ServingEngine());
  LogIn();
  session_.BeginLogin();
  Invite("77");
  game_->lobby().DeleteMyGame("99");
  game_->Settle();
  EXPECT_THAT(SentNames(), ElementsAre("entry_room"));
  EXPECT_EQ(output_.CountLog(
                "invitation left unanswered while the account is not logged in, invite Id: 77"),
            1u);
  EXPECT_EQ(output_.CountLog("not logged in: \"del_my_game\" not sent"), 1u);
  session_.Establish("tok-2", 815);
  game_->lobby().DeleteMyGame("99");
  EXPECT_THAT(Sent("del_my_game"), ElementsAre(WithEnvelope("99")));
}

}  // namespace
}  // namespace orvex::rtgame::testing
