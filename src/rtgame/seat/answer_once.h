#pragma once

// The answer to a move order, handed on exactly once whichever way the move cycle ends.

#include <optional>
#include <string>
#include <string_view>

#include "rtgame/seat/engine_seat.h"
#include "utils/log.h"

namespace orvex::rtgame {

// Hands the answer to a move order on exactly once; an order left without one is answered "no
// move", so that the game-state side always learns that the move is over.
class EngineSeat::AnswerOnce {
 public:
  AnswerOnce(const MoveRequest& request, const Reply& reply) : request_(request), reply_(reply) {}
  ~AnswerOnce() { Give(EngineAnswer::Kind::kNone); }
  AnswerOnce(const AnswerOnce&) = delete;
  AnswerOnce& operator=(const AnswerOnce&) = delete;

  void Give(EngineAnswer::Kind kind, sgf::Stone move = {}, std::string text = {},
            std::optional<gtp::Analysis> analysis = std::nullopt) {
    if (given_) return;
    given_ = true;
    reply_({.kind = kind,
            .ticket = request_.ticket,
            .colour = request_.colour,
            .move = move,
            .text = std::move(text),
            .start = request_.start,
            .answers_opponent = request_.opponent_vertex.has_value(),
            .analysis = std::move(analysis),
            .given_up_by = given_up_by_});
  }

  // Gives the game up (kResign or kCount) on behalf of `by`, which the saved game names.
  void GiveUp(EngineAnswer::Kind kind, archive::GivenUpBy by) {
    given_up_by_ = by;
    Give(kind);
  }

  // Ends the game the way the settings say when the engine cannot give a move in time: resigned,
  // or counted as it stands.
  void EndOnEngineTimeout(const SeatSettings& settings, std::string_view why,
                          archive::GivenUpBy by = archive::GivenUpBy::kEngine) {
    if (settings.on_engine_timeout == config::EngineTimeoutAction::kCount) {
      utils::Logf("{}; the game is counted as it stands\n", why);
      GiveUp(EngineAnswer::Kind::kCount, by);
    } else {
      utils::Logf("{}; the game is resigned\n", why);
      GiveUp(EngineAnswer::Kind::kResign, by);
    }
  }

 private:
  const MoveRequest& request_;
  const Reply& reply_;
  bool given_ = false;
  archive::GivenUpBy given_up_by_ = archive::GivenUpBy::kEngine;
};

}  // namespace orvex::rtgame
