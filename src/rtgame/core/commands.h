#pragma once

// The commands the play client sends to the real-time server, as values, and their one encoding
// into an event name and its arguments (the link adds the envelope).

#include <cstdint>
#include <optional>
#include <string>
#include <variant>

#include "go/colour.h"
#include "rtgame/core/requests.h"
#include "utils/json_text.h"

namespace orvex::rtgame::core {

/// "entry_room": enter the room the envelope names.
struct EnterRoom {};
/// "ready": the bot is ready to start the game.
struct Ready {};
/// "check_status": the server is to check again who is present.
struct CheckStatus {};
/// "leave_room": the finished game is left.
struct LeaveRoom {};
/// "give_up": the game is resigned.
struct GiveUp {};
/// "del_my_game": a finished game leaves the account's list; the game of the room in the
/// envelope, or of `room` when the play client is not in that game's room.
struct DeleteGame {
  std::optional<std::string> room;
};
/// "gen_move": the bot's move at (`x`, `y`), the `turn`-th of the game.
struct PlayMove {
  int32_t x = 0;
  int32_t y = 0;
  sgf::Colour colour = sgf::Colour::kBlack;
  int64_t turn = 0;
};
/// "final_score": the verdict of a count (see FinalScoreFor).
struct FinalScore {
  utils::Message verdict;
};
/// "match": a round of automatic matching.
struct Match {
  int64_t key = 0;
  std::string user_token;
};
/// "invite" or "refuse_invite": the answer to the invitation `rule_id`.
struct AnswerInvitation {
  std::string rule_id;
  bool accept = false;
};
/// "chat": a line in the game's chat, signed `user_name`.
struct ChatMessage {
  std::string user_name;
  std::string content;
};

using Command = std::variant<EnterRoom, Ready, CheckStatus, LeaveRoom, GiveUp, DeleteGame, PlayMove,
                             FinalScore, Match, AnswerInvitation, RequestAnswer, ChatMessage>;

/// A command as the server reads it: the event's name and the arguments it carries.
struct EncodedCommand {
  std::string event;
  utils::Message args;

  bool operator==(const EncodedCommand&) const = default;
};

EncodedCommand Encode(const Command& command);

}  // namespace orvex::rtgame::core
