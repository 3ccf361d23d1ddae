#pragma once

#include <string>
#include <string_view>

#include "utils/config/config.h"
#include "utils/result.h"

namespace orvex::config {

/// Reads the text of a configuration file into a fresh default Config. The text holds one JSON
/// object (or null, which keeps every default). Keys match fields exactly, otherwise ignoring
/// letter case, in the order they are written; unknown keys are ignored. Values must have the
/// field's type (integers without fraction or exponent, within 64 bits); a null keeps the field's
/// default, except for the refusal list, which becomes absent. Any mismatch fails the whole text.
utils::Result<Config> DecodeConfig(std::string_view text);

/// The file text of `config`: compact, fields in declaration order, the account's token and user
/// id left out, an absent refusal list written as null, no line feed at the end.
std::string EncodeConfig(const Config& config);

}  // namespace orvex::config
