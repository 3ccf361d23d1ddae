#pragma once

#include <cstdint>
#include <string_view>

#include "gtp/client.h"
#include "gtp/connection.h"
#include "utils/result.h"

namespace orvex::gtp {

/// Tells the engine how much time `color` has left, so that an engine managing its own time can
/// do so: sends "time_left <colour word> <seconds> <periods>" when the engine knows "time_left".
/// Whether it does is asked once per engine (the client remembers it). `seconds` is the time
/// left in the current stage of the clock; `periods` fills the stones field: 0 while in main
/// time, then the byo-yomi periods left, as engines set up with "kgs-time_settings byoyomi" read
/// it. True when sent; false when the engine does not know the command; the failed exchange when
/// sending failed. Both exchanges run within `timeout`.
utils::Result<bool> SendTimeLeft(GTPClient& client, sgf::Colour color, int64_t seconds,
                                 int64_t periods, GTPConnection::Timeout timeout);

/// Sets the engine's clock: byo-yomi with `periods` periods through "kgs-time_settings" when the
/// engine knows it (asked once per engine), otherwise one period through "time_settings". Logs
/// the settings sent; the answers are not looked at.
void SetTimeSettings(GTPClient& client, int main_time, int byo_yomi, int periods);

}  // namespace orvex::gtp
