// The fixed answers to the opponent's requests, chat, and the game information table.

#include "rtgame/game_requests.h"

#include "platform/httpclient.h"
#include "rtgame/game_table.h"
#include "utils/log.h"

namespace orvex::rtgame {

namespace {

constexpr int64_t kCommentType = 7;
constexpr int64_t kCommentKind = 5;

}  // namespace

GameRequests::GameRequests(std::string comment_url, Link& link, const Room& room,
                           const user::Session& session)
    : comment_url_(std::move(comment_url)), link_(link), room_(room), session_(session) {}

void GameRequests::RefuseUndo() { Send(core::RefuseUndo(), room_.Id()); }

void GameRequests::RefuseDraw() { Send(core::RefuseDraw(), room_.Id()); }

void GameRequests::AnswerCounting(double cn, const GameState& state, const std::string& room) {
  Send(core::AnswerCounting(cn, state.role), room);
}

void GameRequests::Send(const core::RequestAnswer& answer, const std::string& room) {
  utils::Log(answer.line);
  link_.Send(room, answer);
}

void GameRequests::Chat(const GameState& state, const std::string& room) {
  if (auto line = core::Chat(state.role, state.cur_color, state.hands_count)) {
    SendChatContent(line->text, line->hand, state, room);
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
  link_.Send(room, core::ChatMessage{.user_name = state.OurName(), .content = text});
}

void GameRequests::PrintGameInfo(const platform::InfoMap& info) {
  utils::Print(GameInfoTable(ReadGameInfoText(info)));
}

}  // namespace orvex::rtgame
