#include "utils/number_text.h"

#include <fmt/format.h>

#include <cerrno>
#include <charconv>
#include <cmath>
#include <cstdlib>
#include <limits>
#include <string>

namespace orvex::utils {

namespace {

std::string ToChars(double value, std::chars_format format) {
  char buffer[400];
  auto [end, ec] = std::to_chars(buffer, buffer + sizeof buffer, value, format);
  return std::string(buffer, end);
}

// Splits the shortest scientific form "d.ddde±XX" into mantissa and exponent.
struct Scientific {
  std::string mantissa;
  int exponent;
};

Scientific ShortestScientific(double value) {
  std::string text = ToChars(value, std::chars_format::scientific);
  size_t e = text.find('e');
  return {text.substr(0, e), std::atoi(text.c_str() + e + 1)};
}

std::string ExponentText(const Scientific& s, int min_digits) {
  return fmt::format("{}e{}{:0{}}", s.mantissa, s.exponent < 0 ? '-' : '+', std::abs(s.exponent),
                     min_digits);
}

}  // namespace

std::string ShortestPlain(double value) { return ToChars(value, std::chars_format::fixed); }

std::string ShortestJson(double value) {
  double magnitude = std::fabs(value);
  if (magnitude == 0 || (magnitude >= 1e-6 && magnitude < 1e21)) return ShortestPlain(value);
  return ExponentText(ShortestScientific(value), 1);
}

std::string ShortestGeneral(double value) {
  if (std::isinf(value)) return value > 0 ? "+Inf" : "-Inf";
  if (std::isnan(value)) return "NaN";
  if (value == 0) return std::signbit(value) ? "-0" : "0";
  Scientific s = ShortestScientific(value);
  if (s.exponent < -4 || s.exponent >= 6) return ExponentText(s, 2);
  return ShortestPlain(value);
}

int64_t ParseIntText(std::string_view text) {
  bool negative = false;
  if (!text.empty() && (text[0] == '+' || text[0] == '-')) {
    negative = text[0] == '-';
    text.remove_prefix(1);
  }
  if (text.empty()) return 0;
  uint64_t magnitude = 0;
  bool overflow = false;
  for (char c : text) {
    if (c < '0' || c > '9') return 0;
    unsigned digit = static_cast<unsigned>(c - '0');
    if (magnitude > (std::numeric_limits<uint64_t>::max() - digit) / 10) overflow = true;
    if (!overflow) magnitude = magnitude * 10 + digit;
  }
  constexpr uint64_t kMaxPositive = std::numeric_limits<int64_t>::max();
  if (negative) {
    if (overflow || magnitude > kMaxPositive + 1) return std::numeric_limits<int64_t>::min();
    return magnitude == kMaxPositive + 1 ? std::numeric_limits<int64_t>::min()
                                         : -static_cast<int64_t>(magnitude);
  }
  if (overflow || magnitude > kMaxPositive) return std::numeric_limits<int64_t>::max();
  return static_cast<int64_t>(magnitude);
}

double ParseFloatText(std::string_view text) {
  // strtod also skips leading white space and reads "nan(...)"; neither is a number here.
  if (text.empty() || std::isspace(static_cast<unsigned char>(text[0]))) return 0;
  if (text.find('(') != std::string_view::npos) return 0;
  std::string owned(text);
  char* end = nullptr;
  errno = 0;
  double value = std::strtod(owned.c_str(), &end);
  if (end != owned.c_str() + owned.size()) return 0;
  return value;
}

}  // namespace orvex::utils
