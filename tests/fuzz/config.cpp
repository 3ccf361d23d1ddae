// The configuration decoder on any file text: whatever it accepts must survive being written
// back and read again.

#include "config/config_json.h"
#include "config_round_trip.h"
#include "fuzz_target.h"

namespace orvex::fuzz {

void FuzzOneInput(std::string_view input) {
  const utils::Result<config::Config> decoded = config::DecodeConfig(input);
  if (decoded.ok()) RequireConfigRoundTrip(*decoded);
}

}  // namespace orvex::fuzz
