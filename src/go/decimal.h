#pragma once

#include <cstdint>
#include <optional>
#include <string_view>

namespace orvex::sgf {

/// A decimal integer with an optional sign and at least one digit, nothing else; nullopt when the
/// text is not one or lies outside [min, max].
std::optional<int64_t> ParseDecimal(std::string_view text, int64_t min, int64_t max);

}  // namespace orvex::sgf
