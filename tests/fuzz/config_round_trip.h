#pragma once

#include "config/config.h"

namespace orvex::fuzz {

/// Requires that `config` encodes, with or without the optional keys at their defaults, to file
/// text that decodes to the same record, which encodes to the same text again.
void RequireConfigRoundTrip(const config::Config& config);

}  // namespace orvex::fuzz
