#pragma once

#include <chrono>
#include <cstdint>
#include <string>

#include "config/config.h"

namespace orvex::rtgame {

/// The part of the configuration the engine seat works with, as it stood when the work was asked
/// for. The seat never reads the configuration itself: a reload reaches it with the next order.
struct SeatSettings {
  /// The "gtp" engine, and the engines given for some board sizes.
  std::string gtp_command;
  config::EnginesByBoardSize engines_by_size;
  /// How long an engine may load before it answers its first command.
  std::chrono::seconds start_deadline{config::kDefaultEngineStartDeadline};
  /// Caps on the main time and the period the engine is told, in seconds; negative: none.
  int64_t main_time_cap = -1;
  int64_t byo_yomi_cap = -1;
  /// The longest a move may take.
  std::chrono::seconds move_deadline_cap{config::kDefaultMoveDeadlineCap};
  config::EngineTimeoutAction on_engine_timeout = config::EngineTimeoutAction::kResign;
  config::AnalysisSettings analysis;

  /// The command line of the engine that plays a game of `board_size`.
  const std::string& EngineCommandFor(int64_t board_size) const;
};

/// The seat's part of `config`.
SeatSettings SeatSettingsOf(const config::Config& config);

}  // namespace orvex::rtgame
