#pragma once

// The time a move order leaves its engine, in the terms of the move deadline rules.

#include <chrono>

#include "gtp/client.h"
#include "rtgame/seat/engine_order.h"
#include "rtgame/seat/move_deadline.h"

namespace orvex::rtgame {

/// The time gone since the move was decided, when the clock it carries was read.
std::chrono::milliseconds SpentOn(Clock::time_point start);

/// The deadline settings of the order's configuration.
DeadlineSettings Deadlines(const EngineOrder& order);

/// What asking a new engine costs: one from the same command line is taken to load as long as
/// `engine` did.
RetryCost RetryCostOf(const gtp::GTPClient& engine);

}  // namespace orvex::rtgame
