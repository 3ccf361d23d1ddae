/*
 * Builds the replies to undo, draw and counting requests and decides at which moves a chat line is
 * due. The functions keep no state, so a caller that asks twice at the same move gets the line
 * twice.
 */
#include "rtgame/core/requests.h"

namespace orvex::rtgame::core {

namespace {

constexpr char kChatLine[] = "我正在使用Orvex";
// The "type" of an answer.
constexpr int64_t kAccept = 1;
constexpr int64_t kRefuse = 3;

}  // namespace

RequestAnswer RefuseUndo() { return {"Automatic refusal undo apply", "gg_undo", kRefuse}; }

RequestAnswer RefuseDraw() { return {"Automatic refusal draw apply", "draw", kRefuse}; }

RequestAnswer AnswerCounting(double cn, std::optional<sgf::Colour> role) {
  // With `cn` at 3.5 black accepts and white refuses; a count of 0 or an unset role is refused.
  if ((role == sgf::Colour::kBlack && cn > 0) || (role == sgf::Colour::kWhite && cn < 0)) {
    return {"Automatic accepy score apply", "area_scoring", kAccept};
  }
  // A refusal differs from an acceptance in its event name as well as its type.
  return {"Automatic refusal score apply", "area", kRefuse};
}

std::optional<ChatLine> Chat(std::optional<sgf::Colour> role, std::optional<sgf::Colour> to_move,
                             int64_t hands_count) {
  if (role != to_move || (hands_count != 5 && hands_count != 6)) return std::nullopt;
  return ChatLine{.text = kChatLine, .hand = hands_count};
}

std::optional<ChatLine> WelcomeLine(std::string_view welcome, int64_t hands_count) {
  if (hands_count != 1 || welcome.empty()) return std::nullopt;
  return ChatLine{.text = std::string(welcome), .hand = hands_count};
}

}  // namespace orvex::rtgame::core
