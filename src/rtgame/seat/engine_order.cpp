/*
 * Compares boards and turns by value, to tell whether a replay can be skipped and whether an
 * answer is still wanted.
 */
#include "rtgame/seat/engine_order.h"

#include <algorithm>

namespace orvex::rtgame {

bool EngineBoard::Extends(const EngineBoard& held) const {
  // The length check must precede std::equal, which reads as many of our moves as held has.
  return size == held.size && board_size == held.board_size && setup == held.setup &&
         komi == held.komi && held.moves.size() <= moves.size() &&
         std::equal(held.moves.begin(), held.moves.end(), moves.begin());
}

std::optional<Ticket> TurnOf(const GameState& state, int64_t recorded_moves,
                             std::optional<sgf::Colour> to_move, std::string room,
                             int64_t connection) {
  if (state.status != GameStatus::kPlaying || to_move != state.role) return std::nullopt;
  // With hands_count 10 and 12 recorded moves, the turn is 13.
  return Ticket{.room = std::move(room),
                .turn = std::max(state.hands_count, recorded_moves) + 1,
                .connection = connection};
}

bool IsCurrent(const Ticket& ticket, const std::optional<Ticket>& now,
               const std::optional<Ticket>& sent) {
  // The ticket's connection is ignored, so an answer outlives a reconnect; sent != now compares
  // it, so a turn sent on connection 1 can go out again on 2.
  return now && now->room == ticket.room && now->turn == ticket.turn && sent != now;
}

}  // namespace orvex::rtgame
