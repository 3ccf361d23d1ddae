// The fixed answers to the opponent's requests, chat, and the game information table.

#include "rtgame/game_requests.h"

#include "platform/httpclient.h"
#include "rtgame/game_table.h"
#include "utils/log.h"

namespace orvex::rtgame {

namespace {

constexpr char kChatLine[] = "我正在使用Orvex";
constexpr int64_t kCommentType = 7;
constexpr int64_t kCommentKind = 5;
// The "type" of an answer.
constexpr int64_t kAccept = 1;
constexpr int64_t kRefuse = 3;

}  // namespace

GameRequests::GameRequests(std::string comment_url, Link& link, const Room& room,
                           const user::Session& session)
    : comment_url_(std::move(comment_url)), link_(link), room_(room), session_(session) {}

void GameRequests::RefuseUndo() {
  Answer("Automatic refusal undo apply", "gg_undo", kRefuse, room_.Id());
}

void GameRequests::RefuseDraw() {
  Answer("Automatic refusal draw apply", "draw", kRefuse, room_.Id());
}

void GameRequests::AnswerCounting(double cn, const GameState& state, const std::string& room) {
  if ((state.role == sgf::Colour::kBlack && cn > 0) ||
      (state.role == sgf::Colour::kWhite && cn < 0)) {
    Answer("Automatic accepy score apply", "area_scoring", kAccept, room);
  } else {
    Answer("Automatic refusal score apply", "area", kRefuse, room);
  }
}

void GameRequests::Answer(const char* line, const char* event, int64_t type,
                          const std::string& room) {
  utils::Log(line);
  link_.EmitWithEnvelope(room, event, {{"type", type}});
}

void GameRequests::Chat(const GameState& state, const std::string& room) {
  const int64_t hands = state.hands_count;
  if (state.role == state.cur_color && (hands == 5 || hands == 6)) {
    SendChatContent(kChatLine, hands, state, room);
  }
}

void GameRequests::SendChatContent(const std::string& text, int64_t hand, const GameState& state,
                                   const std::string& room) {
  platform::HeaderSet headers = platform::GenHeaders();
  headers["usertoken"] = session_.Token();
  const utils::Json comment{{"type", kCommentType},
                            {"id", std::string(Link::kHall) + "_" + room},
                            {"content", text},
                            {"cmtType", kCommentKind},
                            {"hand", hand}};
  // The comment is a courtesy: the chat line goes out now, and the post, which may take up to a
  // minute, never holds up the game.
  comment_posts_.Post([this, comment, headers] {
    if (auto posted = platform::Post(comment_url_, comment, headers); !posted) {
      utils::Log("posting the chat line as a comment failed:", posted.error().text);
    }
  });
  link_.EmitWithEnvelope(room, "chat", {{"user_name", state.OurName()}, {"content", text}});
}

void GameRequests::PrintGameInfo(const platform::InfoMap& info) {
  utils::Print(GameInfoTable(ReadGameInfoText(info)));
}

}  // namespace orvex::rtgame
