#pragma once

// The verdict the play client sends when it ends a game by counting it.

#include "utils/json_text.h"

namespace orvex::rtgame::core {

/// The "final_score" payload for a count of `cn` points: positive when black is ahead.
utils::Message FinalScoreFor(double cn);

}  // namespace orvex::rtgame::core
