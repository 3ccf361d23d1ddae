/*
 * Turns each command value into the event name and JSON arguments that go out on the link. Encode
 * visits the variant, and overload resolution picks the EncodeOne for the type it holds, so a type
 * added to Command without an overload of its own does not compile. Nothing here keeps state or
 * checks values.
 */
#include "rtgame/core/commands.h"

namespace orvex::rtgame::core {

namespace {

// For events without arguments: the payload is an explicit empty object, so the arguments are
// still an object.
EncodedCommand Bare(std::string event) { return {std::move(event), utils::Message::object()}; }

EncodedCommand EncodeOne(const EnterRoom&) { return Bare("entry_room"); }
EncodedCommand EncodeOne(const Ready&) { return Bare("ready"); }
EncodedCommand EncodeOne(const CheckStatus&) { return Bare("check_status"); }
EncodedCommand EncodeOne(const LeaveRoom&) { return Bare("leave_room"); }
EncodedCommand EncodeOne(const GiveUp&) { return Bare("give_up"); }

EncodedCommand EncodeOne(const DeleteGame& command) {
  if (!command.room) return Bare("del_my_game");
  return {"del_my_game", {{"room", *command.room}}};
}

// The colour travels as the server's code, in text.
EncodedCommand EncodeOne(const PlayMove& command) {
  return {"gen_move",
          {{"move",
            {{"x", command.x},
             {"y", command.y},
             {"c", std::to_string(sgf::ServerCode(command.colour))},
             {"mcnt", command.turn}}}}};
}

// The verdict is already a complete payload and becomes the arguments as it is, with no wrapping
// key.
EncodedCommand EncodeOne(const FinalScore& command) { return {"final_score", command.verdict}; }

EncodedCommand EncodeOne(const Match& command) {
  return {"match", {{"type", 1}, {"key", command.key}, {"user_token", command.user_token}}};
}

EncodedCommand EncodeOne(const AnswerInvitation& command) {
  // The answer lies in the event name alone; both events carry the same argument.
  return {command.accept ? "invite" : "refuse_invite", {{"rule_id", command.rule_id}}};
}

EncodedCommand EncodeOne(const RequestAnswer& command) {
  // Only the event and its type are sent; `line` is for the log and stays behind.
  return {std::string(command.event), {{"type", command.type}}};
}

EncodedCommand EncodeOne(const ChatMessage& command) {
  return {"chat", {{"user_name", command.user_name}, {"content", command.content}}};
}

}  // namespace

EncodedCommand Encode(const Command& command) {
  return std::visit([](const auto& one) { return EncodeOne(one); }, command);
}

}  // namespace orvex::rtgame::core
