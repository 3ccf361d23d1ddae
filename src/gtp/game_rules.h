#pragma once

// The platform's rules, for an engine that can be told them.

#include <string_view>

#include "gtp/client.h"

namespace orvex::gtp {

/// The platform's rules in the form "kata-set-rules" takes: area scoring in which every stone on
/// the board counts as alive (so dead stones must be captured before the bot passes, whose pass
/// ends the game with a count), no suicide of any size, the simple ko rule, and no points for
/// handicap stones beyond the komi.
inline constexpr std::string_view kPlatformRules =
    R"({"ko":"SIMPLE","scoring":"AREA","tax":"NONE","suicide":false,"hasButton":false,)"
    R"("whiteHandicapBonus":"0","friendlyPassOk":false})";

/// Sends the engine the platform's rules through "kata-set-rules" when it knows that command
/// (asked once per engine). True when they were sent and taken.
bool SetPlatformRules(GTPClient& client);

}  // namespace orvex::gtp
