// The fixed answers to the opponent's requests, chat, and the game information table.

#include "rtgame/game_requests.h"

#include "rtgame/game_table.h"
#include "utils/httpclient/httpclient.h"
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

GameRequests::GameRequests(std::string comment_url, Link& link, const utils::InfoMap& game_info,
                           const user::Session& session)
    : comment_url_(std::move(comment_url)), link_(link), game_info_(game_info), session_(session) {}

void GameRequests::RefuseUndo() { Answer("Automatic refusal undo apply", "gg_undo", kRefuse); }

void GameRequests::RefuseDraw() { Answer("Automatic refusal draw apply", "draw", kRefuse); }

void GameRequests::AnswerCounting(const utils::Message& payload) {
  auto type = payload.find("type");
  if (type == payload.end() || !type->is_number() || type->get<double>() != 1) return;
  utils::InfoMap rule;
  if (auto found = payload.find("rule"); found != payload.end() && found->is_object()) {
    rule.BatchSet(*found);
  }
  const double cn = rule.GetFloat64("cn");
  const int64_t role = game_info_.GetInt("role");
  if ((role == 1 && cn > 0) || (role == -1 && cn < 0)) {
    AcceptArea();
  } else {
    RefuseArea();
  }
}

void GameRequests::AcceptArea() { Answer("Automatic accepy score apply", "area_scoring", kAccept); }

void GameRequests::RefuseArea() { Answer("Automatic refusal score apply", "area", kRefuse); }

void GameRequests::Answer(const char* line, const char* event, int64_t type) {
  utils::Log(line);
  link_.EmitWithEnvelope(event, {{"type", type}});
}

void GameRequests::Chat() {
  const int64_t hands = game_info_.GetInt("handsCount");
  if (game_info_.GetInt("role") == game_info_.GetInt("curColor") && (hands == 5 || hands == 6)) {
    SendChatContent(kChatLine, hands);
  }
}

void GameRequests::SendChatContent(const std::string& text, int64_t hand) {
  const std::string name =
      game_info_.GetString(game_info_.GetInt("role") == -1 ? "whiteName" : "blackName");
  httpclient::HeaderSet headers = httpclient::GenHeaders();
  headers["usertoken"] = session_.Token();
  const utils::Json comment{{"type", kCommentType},
                            {"id", std::string(Link::kHall) + "_" + link_.Room()},
                            {"content", text},
                            {"cmtType", kCommentKind},
                            {"hand", hand}};
  // The comment is a courtesy: whatever becomes of it, the chat line is sent.
  (void)httpclient::Post(comment_url_, comment, headers);
  link_.EmitWithEnvelope("chat", {{"user_name", name}, {"content", text}});
}

void GameRequests::PrintGameInfo() { utils::Print(GameInfoTable(game_info_)); }

}  // namespace orvex::rtgame
