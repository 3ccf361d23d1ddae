/*
 * Drives the play client through what surrounds the moves themselves: requests from the opponent,
 * the list of the account's games, and chat. Each test starts a game with an engine, delivers
 * server events or calls a component directly, then compares the events sent, the requests made
 * over HTTP and the lines logged. Work done in the background has to be settled before its results
 * are read.
 */
#include <gmock/gmock.h>

#include "play_fixture.h"

namespace orvex::rtgame::testing {
namespace {

using ::testing::ElementsAre;
using ::testing::IsEmpty;

class HousekeepingTest : public PlayTest {
 protected:
  void SetUp() override { StartGame(ServingEngine()); }

  // Enters room 57 as `role` in a game where it is not the play client's turn.
  void JoinAs(int role) {
    utils::Json info = NineByNine();
    info["role"] = role;
    // Black is 1 and white -1, so the negated role gives the turn to the other side. No move of
    // the bot's own then mixes with the events a test counts.
    info["curColor"] = -role;
    InitGame(info);
  }

  // The game information the play client holds now.
  platform::InfoMap& GameInfo() {
    // The map is cleared first so that no key of an earlier game stays behind.
    info_.Clear();
    info_.BatchSet(game_->sync().GameInfo());
    return info_;
  }

  // Backs the reference that GameInfo() returns; the next call refills it, so a reference kept
  // from before shows the new values.
  platform::InfoMap info_;
};

TEST_F(HousekeepingTest, CountingRequestIsAcceptedOnlyWhenTheCountFavoursUs) {
  struct AreaCase {
    int role;
    utils::Json payload;
    const char* answer;
  };
  // A request without a count is refused, as a count of 0 is, and a count given as text is read as
  // a number. The type is stricter: only the number 1 asks for an answer, and neither 2 nor the
  // text "1" gets one.
  const AreaCase cases[] = {
      {1, {{"type", 1}, {"rule", {{"cn", 3.5}}}}, "area_scoring"},
      {1, {{"type", 1}, {"rule", {{"cn", -2}}}}, "area"},
      {1, {{"type", 1}, {"rule", {{"cn", 0}}}}, "area"},
      {1, {{"type", 1}}, "area"},
      {1, {{"type", 1}, {"rule", {{"cn", "3.5"}}}}, "area_scoring"},
      {-1, {{"type", 1}, {"rule", {{"cn", -0.5}}}}, "area_scoring"},
      {-1, {{"type", 1}, {"rule", {{"cn", 0.5}}}}, "area"},
      {1, {{"type", 2}, {"rule", {{"cn", 3.5}}}}, nullptr},
      {1, {{"type", "1"}, {"rule", {{"cn", 3.5}}}}, nullptr},
  };
  for (const AreaCase& row : cases) {
    SCOPED_TRACE(utils::JsonText(row.payload) + " as " + std::to_string(row.role));
    JoinAs(row.role);
    // Taken after joining, so that only events caused by the request itself are counted.
    const size_t before = Link().SentEvents().size();
    Deliver("area_scoring", row.payload);
    const std::vector<SentEvent> sent = Link().SentEvents();
    if (row.answer == nullptr) {
      EXPECT_EQ(sent.size(), before);
      continue;
    }
    ASSERT_EQ(sent.size(), before + 1);
    const int type = std::string(row.answer) == "area" ? 3 : 1;
    EXPECT_EQ(sent.back(), (SentEvent{row.answer, WithEnvelope("57", {{"type", type}})}));
  }
  // The log adds up over all rows: three accept (3.5 and "3.5" as black, -0.5 as white), four
  // refuse, and the two rows without an answer log neither line.
  EXPECT_EQ(output_.CountLog("Automatic accepy score apply"), 3u);
  EXPECT_EQ(output_.CountLog("Automatic refusal score apply"), 4u);
}

TEST_F(HousekeepingTest, CountingAnswerIsFollowedByItsGameUpdate) {
  JoinAs(1);
  // Type 2 brings no request to answer. The update inside it goes into the game information, and
  // one check_status is sent for the room.
  Deliver("area_scoring", {{"type", 2}, {"update_game", {{"blackIsOff", 1}}}});
  EXPECT_THAT(Sent("check_status"), ElementsAre(WithEnvelope("57")));
  EXPECT_EQ(game_->sync().GameInfo()["blackIsOff"], 1);
}

TEST_F(HousekeepingTest, UndoAndDrawRequestsAreRefused) {
  JoinAs(1);
  Deliver("gg_undo", utils::Json::object());
  // The contents of the request do not matter; each refusal goes back under the name of the event
  // it answers.
  Deliver("draw", {{"anything", true}});
  EXPECT_THAT(Sent("gg_undo"), ElementsAre(WithEnvelope("57", {{"type", 3}})));
  EXPECT_THAT(Sent("draw"), ElementsAre(WithEnvelope("57", {{"type", 3}})));
  EXPECT_EQ(output_.CountLog("Automatic refusal undo apply"), 1u);
  EXPECT_EQ(output_.CountLog("Automatic refusal draw apply"), 1u);
}

TEST_F(HousekeepingTest, GameListDeletesFinishedGamesAndEntersTheFirstUnfinishedOne) {
  // The entry that is no object is passed over. Status 3 is deleted; status 4 is neither deleted
  // nor entered. Game 42 is entered although its id is text, and 43 is not, since 42 comes first.
  Route("/api/game.melist/1/815", Envelope({{"Status", 1200},
                                            {"Result",
                                             {"not a game",
                                              {{"id", 40}, {"status", 3}},
                                              {{"id", 41}, {"status", 4}},
                                              {{"id", "42"}, {"status", 2}},
                                              {{"id", 43}, {"status", 1}}}}}));
  Deliver("userinfo", {{"user_name", "bot"}, {"user_id", 815}});
  // With matching closed, no "match" event can fall into the exact sequence expected below.
  config_.Game.Flag = config::MatchMode::kClosed;
  SetConfig(config_);
  Deliver("init", utils::Json::object());
  // The first entry_room answers userinfo, before the list is read; the last one enters game 42.
  EXPECT_THAT(SentNames(), ElementsAre("entry_room", "del_my_game", "entry_room"));
  EXPECT_EQ(Sent("del_my_game").front(), WithEnvelope("40"));
  EXPECT_EQ(Sent("entry_room").back(), WithEnvelope("42"));
  EXPECT_EQ(output_.CountLog("waiting for a game"), 1u);
}

TEST_F(HousekeepingTest, GameListIsAskedForAgainUntilItAnswers) {
  // Atomic because the server's handler counts on another thread than the test.
  std::atomic<int> calls = 0;
  Route("/api/game.melist/1/815", [&calls](const httplib::Request&, httplib::Response& response) {
    // The first two requests fail with 502 and the third gets the list, which gives three requests
    // and three waiting lines.
    if (++calls < 3) {
      response.status = 502;
      return;
    }
    response.set_content(R"({"Status":1200,"Result":[{"id":5,"status":2}]})", "application/json");
  });
  Deliver("userinfo", {{"user_name", "bot"}, {"user_id", 815}});
  game_->lobby().GetMyGames();
  game_->Settle();  // the game state enters the room the list names
  EXPECT_EQ(calls, 3);
  EXPECT_EQ(Sent("entry_room").back(), WithEnvelope("5"));
  EXPECT_EQ(output_.CountLog("waiting for a game"), 3u);
}

TEST_F(HousekeepingTest, ChatIsPostedAsACommentAndSentUnderOurName) {
  Route("/comment/add", Envelope({{"Status", 1200}}));
  JoinAs(-1);
  game_->requests().SendChatContent("你好", 3, ReadGameState(GameInfo()), "57");
  // Checked before settling: the chat event does not wait for the comment to be posted.
  EXPECT_THAT(Sent("chat"),
              ElementsAre(WithEnvelope("57", {{"user_name", "白棋"}, {"content", "你好"}})));
  game_->Settle();  // the comment is posted in the background
  const auto comments = RequestsTo("/comment/add");
  ASSERT_EQ(comments.size(), 1u);
  // Compared as text, so the order of the keys counts. The 3 is the move number passed in, and the
  // id ends in the room's number.
  EXPECT_EQ(comments[0].body, R"({"cmtType":5,"content":"你好","hand":3,"id":"1_57","type":7})");
  EXPECT_THAT(comments[0].HeaderValues("usertoken"), ElementsAre("tok"));
  EXPECT_THAT(comments[0].HeaderValues("uuid"), ElementsAre("socket_client"));
}

// No route is set for /comment/add here, so posting fails, yet the chat event still goes out.
TEST_F(HousekeepingTest, ChatIsSentWhenTheCommentCannotBePosted) {
  JoinAs(0);  // any role but white speaks as black
  game_->requests().SendChatContent("hi", 1, ReadGameState(GameInfo()), "57");
  EXPECT_THAT(Sent("chat"),
              ElementsAre(WithEnvelope("57", {{"user_name", "黑棋"}, {"content", "hi"}})));
}

TEST_F(HousekeepingTest, FixedChatLineGoesOutAtMovesFiveAndSixOnOurTurn) {
  JoinAs(1);
  struct ChatCase {
    int hands;
    sgf::Colour cur_color;
    bool sent;
  };
  size_t expected = 0;
  using enum sgf::Colour;
  // The turn decides, not whether the number is odd: black speaks at 6 as well as at 5 when it is
  // to move.
  for (const ChatCase& row :
       {ChatCase{4, kBlack, false}, ChatCase{5, kWhite, false}, ChatCase{5, kBlack, true},
        ChatCase{6, kBlack, true}, ChatCase{7, kBlack, false}}) {
    // A copy of the real state with the move number and turn overwritten, so no moves have to be
    // played to reach the case.
    GameState state = ReadGameState(GameInfo());
    state.hands_count = row.hands;
    state.cur_color = row.cur_color;
    game_->requests().Chat(state, "57");
    if (row.sent) ++expected;
    // The count runs over all rows: it stays 0 for the first two, rises to 1 and 2 at the next
    // two, and remains 2 at move 7.
    EXPECT_EQ(Sent("chat").size(), expected) << row.hands << " " << sgf::SgfLetter(row.cur_color);
  }
  EXPECT_EQ(Sent("chat").back(),
            WithEnvelope("57", {{"user_name", "黑棋"}, {"content", "我正在使用Orvex"}}));
}

}  // namespace
}  // namespace orvex::rtgame::testing
