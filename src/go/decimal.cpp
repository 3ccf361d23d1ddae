/*
 * Reads a whole text as a signed decimal number within given bounds, parsing the digits without
 * their sign so that the lowest 64-bit value fits too.
 */
#include "go/decimal.h"

#include <charconv>

namespace orvex::sgf {

std::optional<int64_t> ParseDecimal(std::string_view text, int64_t min, int64_t max) {
  bool negative = false;
  if (!text.empty() && (text[0] == '+' || text[0] == '-')) {
    negative = text[0] == '-';
    text.remove_prefix(1);
  }
  if (text.empty() || text[0] < '0' || text[0] > '9') return std::nullopt;
  uint64_t magnitude = 0;
  auto [end, ec] = std::from_chars(text.data(), text.data() + text.size(), magnitude);
  if (ec != std::errc() || end != text.data() + text.size()) return std::nullopt;
  constexpr uint64_t kLimit = uint64_t{1} << 63;
  // 2^63 is allowed only with a minus sign, as the lowest int64_t.
  if (magnitude > kLimit || (!negative && magnitude == kLimit)) return std::nullopt;
  // Negated while unsigned, because negating 2^63 as int64_t would overflow.
  int64_t value = negative ? static_cast<int64_t>(0 - magnitude) : static_cast<int64_t>(magnitude);
  if (value < min || value > max) return std::nullopt;
  return value;
}

}  // namespace orvex::sgf
