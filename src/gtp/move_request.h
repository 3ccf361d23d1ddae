#pragma once

// Asking an engine for its move, with its analysis when the settings want one and the engine
// knows an analysing move command.

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

#include "gtp/analysis.h"
#include "gtp/client.h"
#include "utils/result.h"

namespace orvex::gtp {

/// The engine's move as it answered it ("D4", "pass", "resign"), and its analysis when it gave
/// one.
struct MoveReply {
  std::string text;
  std::optional<Analysis> analysis;
};

/// The analysing move command `engine` knows, KataGo's first; none when it knows neither. Each
/// command is asked about once per engine, within the client's own deadline.
std::optional<AnalysisDialect> AnalysisDialectOf(GTPClient& engine);

/// The move for `color` within `timeout`. With `interval_centis` above 0 and an engine that knows
/// an analysing move command, that command reports every `interval_centis` hundredths of a
/// second; otherwise plain "genmove" is sent, and the engine is asked nothing else.
utils::Result<MoveReply> AskForMove(GTPClient& engine, sgf::Colour color, int64_t interval_centis,
                                    GTPConnection::Timeout timeout);

}  // namespace orvex::gtp
