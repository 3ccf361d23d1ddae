#pragma once

// Which engine plays a game of a given board size, and what the play client says when an engine
// refuses the size it is given.

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

#include "rtgame/seat/engine_order.h"
#include "utils/result.h"

namespace orvex::rtgame {

/// The board size the engine is told for `board`: the server's, or the record's when the server
/// gave none.
int64_t BoardSizeOf(const EngineBoard& board);

/// The one line logged when the engine of `command_line` answered `answer` to "boardsize
/// `size`": none when it took the size, or failed in some other way than a refusal.
std::optional<std::string> SizeRefusal(const utils::Result<std::string>& answer,
                                       std::string_view command_line, int64_t size);

}  // namespace orvex::rtgame
