#pragma once

// Which move an engine's answer stands for.

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

#include "go/colour.h"
#include "go/point.h"
#include "go/position.h"

namespace orvex::rtgame::core {

/// What an answer is read against: the record's board size (for the engine's vertices), the
/// colour asked for, and whether the game is late enough for an answer without a vertex to count
/// as a pass.
struct MoveChoice {
  int32_t size = 19;
  sgf::Colour colour = sgf::Colour::kBlack;
  bool late = false;
};

/// The move chosen, and the answer as the log shows it ("PASS" for an answer without a vertex
/// taken as a pass, the engine's own text otherwise).
struct ChosenMove {
  sgf::Stone move;
  std::string text;

  bool operator==(const ChosenMove&) const = default;
};

/// The move the engine's `answer` stands for on `board`; none when it holds no move the board
/// can take (no vertex early in the game, a point off the board, an occupied point, a ko retake,
/// a suicide), which must never reach the server.
std::optional<ChosenMove> ChooseMove(std::string_view answer, const sgf::Position& board,
                                     const MoveChoice& choice);

}  // namespace orvex::rtgame::core
