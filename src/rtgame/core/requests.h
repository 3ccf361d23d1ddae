#pragma once

// The fixed answers to the opponent's requests and the fixed chat line.

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

#include "go/colour.h"

namespace orvex::rtgame::core {

/// An answer to one of the opponent's requests: the line logged, the event sent and its "type".
struct RequestAnswer {
  std::string_view line;
  std::string_view event;
  int64_t type = 0;

  bool operator==(const RequestAnswer&) const = default;
};

/// Undo and draw requests are always refused.
RequestAnswer RefuseUndo();
RequestAnswer RefuseDraw();

/// A counting request that counts `cn` (positive when black is ahead) is accepted when it
/// favours the play client's colour (`role`), refused otherwise.
RequestAnswer AnswerCounting(double cn, std::optional<sgf::Colour> role);

/// A chat line and the move it goes with.
struct ChatLine {
  std::string text;
  int64_t hand = 0;

  bool operator==(const ChatLine&) const = default;
};

/// The fixed chat line at moves 5 and 6 (`hands_count`) when it is the play client's turn
/// (`role` is `to_move`); none otherwise.
std::optional<ChatLine> Chat(std::optional<sgf::Colour> role, std::optional<sgf::Colour> to_move,
                             int64_t hands_count);

/// The operator's welcome line (`welcome`), at move 1 (`hands_count`); none when it is empty or
/// at any other move.
std::optional<ChatLine> WelcomeLine(std::string_view welcome, int64_t hands_count);

}  // namespace orvex::rtgame::core
