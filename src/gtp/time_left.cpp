#include "gtp/time_left.h"

namespace orvex::gtp {

utils::Result<bool> SendTimeLeft(GTPClient& client, std::string_view color, int64_t seconds,
                                 int64_t periods, GTPConnection::Timeout timeout) {
  if (!client.KnowCommandRemembered("time_left", timeout)) return false;
  utils::Result<std::string> sent = client.TimeLeft(color, seconds, periods, timeout);
  if (!sent.ok()) return sent.error();
  return true;
}

}  // namespace orvex::gtp
