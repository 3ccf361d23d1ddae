#pragma once

// How a finished game ended and its result, from what the server says of it.

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

#include "go/colour.h"
#include "go/ending.h"

namespace orvex::rtgame::core {

/// How a game ended, from the server's description of its result ("result_desc"): a resignation,
/// a loss on time or an opponent who left; any other description is a count.
sgf::Ending EndingOf(std::string_view description);

/// The result in SGF form: the winner, then "R" for a resignation or "T" for a loss on time;
/// "Void" without a winner.
std::string ResultText(std::optional<sgf::Colour> winner, sgf::Ending ending);

}  // namespace orvex::rtgame::core
