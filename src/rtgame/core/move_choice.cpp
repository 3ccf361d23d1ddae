/*
 * Reads an engine's answer as a move and tries it on a copy of the board, so the caller gets a
 * legal move or none and its own position stays as it was.
 */
#include "rtgame/core/move_choice.h"

#include "go/kifu.h"

namespace orvex::rtgame::core {

namespace {

bool IsPass(const sgf::Stone& move) { return move.X == -1 && move.Y == -1; }

bool OnBoard(const sgf::Stone& move, int32_t size) {
  return move.X >= 0 && move.Y >= 0 && move.X < size && move.Y < size;
}

}  // namespace

std::optional<ChosenMove> ChooseMove(std::string_view answer, const sgf::Position& board,
                                     const MoveChoice& choice) {
  auto parsed = sgf::ParseMove(answer, choice.size);
  ChosenMove chosen{.move = {}, .text = std::string(answer)};
  if (parsed && !parsed->empty()) {
    chosen.move = parsed->front();
    if (!IsPass(chosen.move) && !OnBoard(chosen.move, choice.size)) return std::nullopt;
  } else if (choice.late) {
    // Both coordinates at -1 mark a pass, as IsPass expects.
    chosen.move = {-1, -1};
    chosen.text = "PASS";
  } else {
    return std::nullopt;
  }
  // The colour is the one asked for, whatever the parser set, and must be in place before the move
  // is tried.
  chosen.move.C = choice.colour;
  sgf::Position after = board;
  if (!sgf::PlayIfLegal(after, chosen.move)) return std::nullopt;
  return chosen;
}

}  // namespace orvex::rtgame::core
