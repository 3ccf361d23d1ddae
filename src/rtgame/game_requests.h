#pragma once

#include <cstdint>
#include <string>

#include "rtgame/link.h"
#include "user/session.h"
#include "utils/info_map.h"

namespace orvex::rtgame {

/// The game requests: the fixed answers to the opponent's requests (undo and draw are refused, a
/// count is accepted only when it favours the play client), the chat lines, and the game
/// information table. They read the game information and never wait for the engine.
class GameRequests {
 public:
  /// `comment_url` is where chat lines are posted as comments.
  GameRequests(std::string comment_url, Link& link, const utils::InfoMap& game_info,
               const user::Session& session);

  // ---- Answers ------------------------------------------------------------------------------
  void RefuseUndo();
  void RefuseDraw();
  /// "area_scoring": a counting request ("type" 1) is accepted when its count favours the play
  /// client's colour, refused otherwise; any other payload gets no answer.
  void AnswerCounting(const utils::Message& payload);
  void AcceptArea();
  void RefuseArea();

  // ---- Chat and game information ------------------------------------------------------------
  /// Sends the fixed chat line at moves 5 and 6 when it is the play client's turn.
  void Chat();
  /// Posts `text` as a comment of move `hand` and sends it as "chat".
  void SendChatContent(const std::string& text, int64_t hand);
  /// Prints the game information table on standard output.
  void PrintGameInfo();

 private:
  // Logs `line` and sends `event` with the answer's "type".
  void Answer(const char* line, const char* event, int64_t type);

  const std::string comment_url_;
  Link& link_;
  const utils::InfoMap& game_info_;
  const user::Session& session_;
};

}  // namespace orvex::rtgame
