/*
 * Sends the platform's rules to engines that know the command; an engine that does not gets
 * nothing, and only a refusal is logged.
 */
#include "gtp/game_rules.h"

#include <string>

#include "utils/log.h"

namespace orvex::gtp {

bool SetPlatformRules(GTPClient& client) {
  if (!client.KnowCommandRemembered("kata-set-rules")) return false;
  const utils::Result<std::string> set =
      client.Custom("kata-set-rules " + std::string(kPlatformRules));
  if (!set.ok()) utils::Log("the engine refused the platform's rules:", set.error().text);
  return set.ok();
}

}  // namespace orvex::gtp
