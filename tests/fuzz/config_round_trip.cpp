/*
 * Encodes a configuration, decodes the text and encodes the result again, comparing records before
 * texts, once for each setting of the optional keys.
 */
#include "config_round_trip.h"

#include <string>

#include "config/config_json.h"
#include "fuzz_target.h"

namespace orvex::fuzz {

void RequireConfigRoundTrip(const config::Config& config) {
  for (config::OptionalKeys keys :
       {config::OptionalKeys::kWhenNotDefault, config::OptionalKeys::kAlways}) {
    const std::string encoded = config::EncodeConfig(config, keys);
    const utils::Result<config::Config> decoded = config::DecodeConfig(encoded);
    Require(decoded.ok() && *decoded == config, "an encoded configuration decodes to itself");
    // Dereferencing is sound here because the check above aborts on a failed decode.
    Require(config::EncodeConfig(*decoded, keys) == encoded, "a configuration encodes to one text");
  }
}

}  // namespace orvex::fuzz
