#pragma once

// What the game-state side and the engine seat hand each other: the game-state side keeps the
// one game record and sends the seat an immutable order for each piece of engine work; the seat
// answers a move order once, and the game-state side alone decides whether that answer still
// goes out (GameSync::IsCurrent).

#include <chrono>
#include <cstdint>
#include <optional>
#include <stop_token>
#include <string>
#include <vector>

#include "archive/finished_game.h"
#include "go/colour.h"
#include "go/point.h"
#include "go/position.h"
#include "gtp/analysis.h"
#include "rtgame/game_state.h"
#include "rtgame/seat/move_deadline.h"
#include "rtgame/seat/seat_settings.h"

namespace orvex::rtgame {

using Clock = std::chrono::steady_clock;

/// The turn a move order was decided for: the game's room, the number the move will have, and
/// the connection the game state was read on.
struct Ticket {
  std::string room;
  int64_t turn = 0;
  int64_t connection = 0;

  bool operator==(const Ticket&) const = default;
};

/// The turn `state` gives the play client in `room`, read on connection `connection`: none unless
/// the game is being played and `to_move` is the play client's colour. The move will have the
/// number after the moves the server counts or the record holds (`recorded_moves`), whichever
/// are more.
std::optional<Ticket> TurnOf(const GameState& state, int64_t recorded_moves,
                             std::optional<sgf::Colour> to_move, std::string room,
                             int64_t connection);

/// The one check on the seat's answers: an answer decided for `ticket` goes out only while `now`,
/// the turn the game state gives the play client, has the same room and move number, and no move
/// for `now` has gone out yet (`sent`). A move sent on a connection since replaced may never have
/// arrived: it does not count as sent.
bool IsCurrent(const Ticket& ticket, const std::optional<Ticket>& now,
               const std::optional<Ticket>& sent);

/// What the engine's board must hold: the game's moves on top of its handicap stones, and the
/// komi when the engine is told it. Clocks are no part of it: they change with every move, and the
/// engine learns them through "time_left".
struct EngineBoard {
  /// The record's size, for the engine's vertices, and the size the server gave the game.
  int32_t size = 19;
  int64_t board_size = 0;
  std::vector<sgf::Stone> setup;
  std::vector<sgf::Stone> moves;
  /// The game's komi; none when the engine keeps its own.
  std::optional<double> komi;

  /// Whether a board that holds `held` only needs the moves after them.
  bool Extends(const EngineBoard& held) const;
};

/// The game's clock as the engine's time settings take it: main time, byo-yomi period and number
/// of periods.
struct GameClock {
  int64_t main_time = 0;
  int64_t byo_yomi = 0;
  int64_t periods = 0;
};

/// A move the engine is asked for.
struct MoveRequest {
  Ticket ticket;
  /// The colour to play.
  sgf::Colour colour = sgf::Colour::kBlack;
  /// Late in the game an answer without a vertex counts as a pass.
  bool late = false;
  /// When the move was decided, and the play client's clock as the server had reported it then.
  Clock::time_point start;
  ClockReading clock;
  /// The opponent's move this one answers, as the engine's vertex; none for a first move.
  std::optional<std::string> opponent_vertex;
  /// Requested once the game is left: the move is no longer wanted.
  std::stop_token game_left;
};

/// One piece of engine work, as the game state stood when it was decided.
struct EngineOrder {
  /// A new game's set-up: the engine is cleared and the game replayed, whatever it held before.
  bool fresh = false;
  EngineBoard board;
  /// The clock the engine is set up with whenever the game is replayed into it.
  GameClock clock;
  /// The board after the order's moves, on which the engine's answer is judged.
  sgf::Position position;
  /// None: the engine is only brought up to date.
  std::optional<MoveRequest> move;
  /// The settings when the order was made: every setting the work uses comes from them.
  SeatSettings settings;
};

/// The seat's answer to a move order.
struct EngineAnswer {
  enum class Kind {
    kNone,    ///< no move: the engine failed, or the game was left
    kPlay,    ///< a move to send
    kPass,    ///< a pass: the game is counted
    kResign,  ///< the game is resigned
    kCount,   ///< the engine ran out of time and the settings say count the game as it stands
  };
  Kind kind = Kind::kNone;
  Ticket ticket;
  /// The colour the move was asked for, and the move (a pass for kPass).
  sgf::Colour colour = sgf::Colour::kBlack;
  sgf::Stone move;
  /// The engine's answer as the log shows it, and when the move was decided.
  std::string text;
  Clock::time_point start;
  /// The order answered an opponent's move.
  bool answers_opponent = false;
  /// What the engine thought of its move, when it was asked with analysis.
  std::optional<gtp::Analysis> analysis;
  /// For kResign and kCount: whether the engine or the watchdog gave the game up.
  archive::GivenUpBy given_up_by = archive::GivenUpBy::kEngine;
};

}  // namespace orvex::rtgame
