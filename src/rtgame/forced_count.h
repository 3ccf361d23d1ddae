#pragma once

#include <optional>
#include <stop_token>
#include <string>

#include "platform/info_map.h"
#include "rtgame/pauses.h"

namespace orvex::rtgame {

/// Asks the scoring service at `score_url` to count the game `sgf` and returns the "final_score"
/// payload of its verdict. A failed request is sent again after 1, 2 and 4 s until the game is
/// left; with no count at all, none (a guessed result would misreport the game). Every failure
/// and the service's answer are logged.
std::optional<utils::Message> CountGame(const std::string& score_url, const std::string& sgf,
                                        Pauses& pauses, std::stop_token game_left);

}  // namespace orvex::rtgame
