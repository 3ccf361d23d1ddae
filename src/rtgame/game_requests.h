#pragma once

#include <cstdint>
#include <string>

#include "platform/info_map.h"
#include "rtgame/core/requests.h"
#include "rtgame/game_state.h"
#include "rtgame/link.h"
#include "rtgame/room.h"
#include "rtgame/serial_worker.h"
#include "user/session.h"

namespace orvex::rtgame {

/// The game requests: the fixed answers to the opponent's requests (undo and draw are refused, a
/// count is accepted only when it favours the play client), the chat lines, and the game
/// information table. They act on the game state they are given and never wait for the engine.
class GameRequests {
 public:
  /// `comment_url` is where chat lines are posted as comments. Undo and draw requests are
  /// answered in the room the play client is in then.
  GameRequests(std::string comment_url, Link& link, const Room& room, const user::Session& session);

  // ---- Answers ------------------------------------------------------------------------------
  void RefuseUndo();
  void RefuseDraw();
  /// A counting request that counts `cn` (positive when black is ahead) is accepted when it
  /// favours the play client's colour in `state`, refused otherwise.
  void AnswerCounting(double cn, const GameState& state, const std::string& room);

  // ---- Chat and game information ------------------------------------------------------------
  /// Sends the fixed chat line at moves 5 and 6 when `state` says it is the play client's turn.
  void Chat(const GameState& state, const std::string& room);
  /// Sends `text` as "chat" under the play client's name in `state`, and posts it as a comment of
  /// move `hand` in the background.
  void SendChatContent(const std::string& text, int64_t hand, const GameState& state,
                       const std::string& room);
  /// Prints the table of the game information `info` on standard output.
  void PrintGameInfo(const platform::InfoMap& info);
  /// Blocks until the comments posted so far are answered.
  void WaitIdle() { comment_posts_.WaitIdle(); }

 private:
  // Logs the answer's line and sends its event with its "type".
  void Send(const core::RequestAnswer& answer, const std::string& room);

  const std::string comment_url_;
  Link& link_;
  const Room& room_;
  const user::Session& session_;
  // The comment posts, one at a time, off the caller's thread.
  SerialWorker comment_posts_{"comment posts"};
};

}  // namespace orvex::rtgame
