/*
 * Writes a duration as short text. FormatDuration splits off the sign, picks the unit by magnitude
 * and leaves the decimal part to WithFraction, which works in integers so that no digit is lost to
 * rounding.
 */
#include "rtgame/duration_text.h"

#include <cstdint>

namespace orvex::rtgame {

namespace {

// `value` divided by 10^digits, its fraction written without trailing zeros.
std::string WithFraction(uint64_t value, int digits) {
  uint64_t scale = 1;
  for (int i = 0; i < digits; ++i) scale *= 10;
  std::string text = std::to_string(value / scale);
  std::string fraction = std::to_string(value % scale);
  // Restores the leading zeros lost in the conversion: 1050 with 3 digits leaves "50", padded to
  // "050" and trimmed to "05", giving "1.05" rather than "1.5".
  fraction.insert(0, static_cast<size_t>(digits) - fraction.size(), '0');
  while (!fraction.empty() && fraction.back() == '0') fraction.pop_back();
  if (!fraction.empty()) text += "." + fraction;
  return text;
}

}  // namespace

std::string FormatDuration(std::chrono::nanoseconds duration) {
  const int64_t count = duration.count();
  if (count == 0) return "0s";
  const std::string sign = count < 0 ? "-" : "";
  // The magnitude of the most negative count still fits an unsigned 64-bit value.
  const uint64_t ns = count < 0 ? ~static_cast<uint64_t>(count) + 1 : static_cast<uint64_t>(count);
  constexpr uint64_t kSecond = 1'000'000'000;
  if (ns < 1'000) return sign + std::to_string(ns) + "ns";
  if (ns < 1'000'000) return sign + WithFraction(ns, 3) + "µs";
  if (ns < kSecond) return sign + WithFraction(ns, 6) + "ms";
  // Seconds keep what is left after whole minutes, so 90.5 s gives "30.5s" here and "1m30.5s" in
  // the end.
  std::string text = WithFraction(ns % (60 * kSecond), 9) + "s";
  const uint64_t minutes = ns / (60 * kSecond);
  if (minutes > 0) {
    // Minutes are written even at 0 once there are hours: 3600 s is 60 minutes, giving "0m0s" and
    // then "1h0m0s".
    text = std::to_string(minutes % 60) + "m" + text;
    if (minutes >= 60) text = std::to_string(minutes / 60) + "h" + text;
  }
  return sign + text;
}

}  // namespace orvex::rtgame
