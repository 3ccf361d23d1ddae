// Game information, chat, the account's list of games, and the fixed answers to the opponent's
// requests.

#include <fmt/format.h>

#include "rtgame/game.h"
#include "rtgame/game_table.h"
#include "utils/httpclient/httpclient.h"
#include "utils/log.h"

namespace orvex::rtgame {

namespace {

constexpr char kChatLine[] = "我正在使用Orvex";
constexpr int64_t kCommentType = 7;
constexpr int64_t kCommentKind = 5;

}  // namespace

void Game::PrintGameInfo() { utils::Print(GameInfoTable(GameInfo)); }

// Speaks only when the colour to move is the account's own. Two consecutive hand counts are
// accepted so that, with turns alternating, one of them falls on the account's turn whichever
// colour it plays.
void Game::Chat() {
  const int64_t hands = GameInfo.GetInt("handsCount");
  if (GameInfo.GetInt("role") == GameInfo.GetInt("curColor") && (hands == 5 || hands == 6)) {
    SendChatContent(kChatLine, hands);
  }
}

void Game::SendChatContent(const std::string& text, int64_t hand) {
  // Role -1 is white; any other value takes the black name.
  const std::string name =
      GameInfo.GetString(GameInfo.GetInt("role") == -1 ? "whiteName" : "blackName");
  httpclient::HeaderSet headers = httpclient::GenHeaders();
  headers["usertoken"] = session_.Token();
  const utils::Json comment{{"type", kCommentType},
                            {"id", Hall + "_" + Room()},
                            {"content", text},
                            {"cmtType", kCommentKind},
                            {"hand", hand}};
  // The comment is a courtesy: whatever becomes of it, the chat line is sent.
  (void)httpclient::Post(options_.endpoints.comment, comment, headers);
  _sendData("chat", {{"user_name", name}, {"content", text}});
}

void Game::GetMyGames() {
  // Only a failed request is repeated, after a pause; the first answer ends the loop, whatever it
  // lists.
  while (Room() == "0" && isConnection_) {
    utils::Log("waiting for a game");
    // The address template comes from the options, so fmt checks it at run time: it is filled with
    // the hall, then the user id, and a malformed one throws.
    const std::string url =
        fmt::format(fmt::runtime(options_.endpoints.my_list), Hall, UserInfo.GetString("user_id"));
    auto response = httpclient::Get(url);
    if (!response) {
      if (!Pause(1)) return;
      continue;
    }
    if (!response->Result.is_array()) return;
    for (const utils::Json& entry : response->Result) {
      if (!entry.is_object()) continue;
      utils::InfoMap game;
      game.BatchSet(entry);
      const int64_t status = game.GetInt("status");
      // With statuses 3, 4, 1, 3 the first game is deleted, the second skipped and the third
      // entered; the last stays untouched, because entering a room ends the search.
      if (status == 3) {
        DeleteMyGame(game.GetString("id"));
      } else if (status <= 2) {
        EntryRoom(game.GetString("id"));
        return;
      }
    }
    return;
  }
}

void Game::DeleteMyGame(const std::string& id) { _sendData("del_my_game", {{"room", id}}); }

// Type 3 is the answer in all three refusals here, each under its own event; the acceptance sends
// 1.
void Game::RefuseUndo() {
  utils::Log("Automatic refusal undo apply");
  _sendData("gg_undo", {{"type", 3}});
}

void Game::RefuseDraw() {
  utils::Log("Automatic refusal draw apply");
  _sendData("draw", {{"type", 3}});
}

void Game::AcceptArea() {
  utils::Log("Automatic accepy score apply");
  _sendData("area_scoring", {{"type", 1}});
}

void Game::RefuseArea() {
  utils::Log("Automatic refusal score apply");
  _sendData("area", {{"type", 3}});
}

}  // namespace orvex::rtgame
