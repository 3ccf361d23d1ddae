/*
 * Passes the clock settings and the remaining time to an engine, with KnowCommandRemembered
 * deciding what is sent.
 */
#include "gtp/time_left.h"

#include "utils/log.h"

namespace orvex::gtp {

utils::Result<bool> SendTimeLeft(GTPClient& client, sgf::Colour color, int64_t seconds,
                                 int64_t periods, GTPConnection::Timeout timeout) {
  if (!client.KnowCommandRemembered("time_left", timeout)) return false;
  utils::Result<std::string> sent = client.TimeLeft(color, seconds, periods, timeout);
  if (!sent.ok()) return sent.error();
  // The text of the engine's answer is dropped; only success counts.
  return true;
}

void SetTimeSettings(GTPClient& client, int main_time, int byo_yomi, int periods) {
  if (client.KnowCommandRemembered("kgs-time_settings")) {
    utils::Logf("kgs-time_settings is {} {} {}\n", main_time, byo_yomi, periods);
    (void)client.KGSTimeSetting(main_time, byo_yomi, periods);
  } else {
    // `periods` is not used here: 600, 30 and 5 go out as 600 30 1.
    utils::Logf("time_settings is {} {} {}\n", main_time, byo_yomi, 1);
    (void)client.TimeSetting(main_time, byo_yomi, 1);
  }
}

}  // namespace orvex::gtp
