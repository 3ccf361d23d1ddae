/*
 * Converts doubles to text and text to numbers without throwing on malformed input. The writers
 * split the shortest scientific form into mantissa and exponent, then lay the same digits out
 * either plainly (PlainText) or with an exponent (ExponentText); they differ in where they switch
 * between the two. The readers check the whole text by hand and give 0 when it does not fit the
 * accepted form.
 */
#include "utils/number_text.h"

#include <fmt/format.h>

#include <algorithm>
#include <cctype>
#include <cerrno>
#include <charconv>
#include <cmath>
#include <cstdlib>
#include <limits>
#include <string>

namespace orvex::utils {

namespace {

std::string ToChars(double value, std::chars_format format) {
  // Large enough for any double in either form; the largest, in fixed form, takes a sign and 309
  // digits.
  char buffer[400];
  auto [end, ec] = std::to_chars(buffer, buffer + sizeof buffer, value, format);
  return std::string(buffer, end);
}

// Splits the shortest scientific form "d.ddde±XX" into mantissa and exponent.
struct Scientific {
  std::string mantissa;
  int exponent;
};

// `value` must be finite, as "inf" and "nan" have no 'e' to split at. 1234567 gives mantissa
// "1.234567" and exponent 6.
Scientific ShortestScientific(double value) {
  std::string text = ToChars(value, std::chars_format::scientific);
  size_t e = text.find('e');
  return {text.substr(0, e), std::atoi(text.c_str() + e + 1)};
}

// The shortest digits written out in plain notation: the integer part padded with zeros, or
// zeros after the point before the digits. (to_chars in fixed form writes the double's exact
// integer value from 2^53 on, which has more digits than needed: 1e23 would be
// 99999999999999991611392.)
std::string PlainText(const Scientific& s) {
  const bool negative = s.mantissa.front() == '-';
  std::string digits;
  for (char c : s.mantissa) {
    if (c >= '0' && c <= '9') digits += c;
  }
  std::string text = negative ? "-" : "";
  // 1.5e-3 has digits "15" and exponent -3, so two zeros go in between: 0.0015.
  if (s.exponent < 0) return text + "0." + std::string(-s.exponent - 1, '0') + digits;
  // 1.5e3 has four integer digits and becomes 1500; 1.2345e2 has three and becomes 123.45.
  const size_t integer_digits = static_cast<size_t>(s.exponent) + 1;
  if (digits.size() <= integer_digits)
    return text + digits + std::string(integer_digits - digits.size(), '0');
  return text + digits.substr(0, integer_digits) + "." + digits.substr(integer_digits);
}

std::string ExponentText(const Scientific& s, int min_digits) {
  // `min_digits` is the zero-padded width of the exponent: 5 is written "5" for 1 and "05" for 2.
  return fmt::format("{}e{}{:0{}}", s.mantissa, s.exponent < 0 ? '-' : '+', std::abs(s.exponent),
                     min_digits);
}

size_t DigitsAt(std::string_view text, size_t pos) {
  size_t end = pos;
  while (end < text.size() && text[end] >= '0' && text[end] <= '9') ++end;
  return end - pos;
}

// The words must be given in lower case, because only the characters of `text` are lowered.
bool IsFloatWord(std::string_view text) {
  auto lower_equals = [text](std::string_view word) {
    return std::ranges::equal(text, word, [](char a, char b) {
      return std::tolower(static_cast<unsigned char>(a)) == b;
    });
  };
  return lower_equals("inf") || lower_equals("infinity") || lower_equals("nan");
}

}  // namespace

std::string ShortestPlain(double value) {
  if (!std::isfinite(value)) return ToChars(value, std::chars_format::fixed);
  return PlainText(ShortestScientific(value));
}

// `value` must be finite; AppendValue in the JSON writer checks that before it calls. Zero is
// named apart because it lies below 1e-6, and negative zero comes out as "-0".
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
  // 100000 (exponent 5) and 0.0001 (exponent -4) stay plain, while 1000000 becomes 1e+06.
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
  // The loop runs on after an overflow, so that a later character that is no digit still makes the
  // result 0 and not a limit.
  for (char c : text) {
    if (c < '0' || c > '9') return 0;
    unsigned digit = static_cast<unsigned>(c - '0');
    // Tested before multiplying, which would wrap: after 1844674407370955161 a digit 5 still fits,
    // a 6 does not.
    if (magnitude > (std::numeric_limits<uint64_t>::max() - digit) / 10) overflow = true;
    if (!overflow) magnitude = magnitude * 10 + digit;
  }
  constexpr uint64_t kMaxPositive = std::numeric_limits<int64_t>::max();
  if (negative) {
    if (overflow || magnitude > kMaxPositive + 1) return std::numeric_limits<int64_t>::min();
    // A magnitude of 2^63 has no positive int64_t to negate, so the minimum is returned directly.
    return magnitude == kMaxPositive + 1 ? std::numeric_limits<int64_t>::min()
                                         : -static_cast<int64_t>(magnitude);
  }
  if (overflow || magnitude > kMaxPositive) return std::numeric_limits<int64_t>::max();
  return static_cast<int64_t>(magnitude);
}

bool IsDecimalFloatText(std::string_view text) {
  if (!text.empty() && (text[0] == '+' || text[0] == '-')) text.remove_prefix(1);
  if (IsFloatWord(text)) return true;
  const size_t integer_digits = DigitsAt(text, 0);
  size_t pos = integer_digits;
  size_t fraction_digits = 0;
  if (pos < text.size() && text[pos] == '.') {
    fraction_digits = DigitsAt(text, pos + 1);
    pos += 1 + fraction_digits;
  }
  // Accepts "5." and ".5" but not "." or a bare sign.
  if (integer_digits + fraction_digits == 0) return false;
  if (pos < text.size() && (text[pos] == 'e' || text[pos] == 'E')) {
    ++pos;
    if (pos < text.size() && (text[pos] == '+' || text[pos] == '-')) ++pos;
    const size_t exponent_digits = DigitsAt(text, pos);
    if (exponent_digits == 0) return false;
    pos += exponent_digits;
  }
  return pos == text.size();
}

double ParseFloatText(std::string_view text) {
  // strtod reads more than decimal text (hexadecimal, leading white space, "nan(...)"): only
  // text that passed the check reaches it.
  if (!IsDecimalFloatText(text)) return 0;
  // strtod needs a terminating zero, which a string_view does not promise.
  std::string owned(text);
  char* end = nullptr;
  errno = 0;
  double value = std::strtod(owned.c_str(), &end);
  if (end != owned.c_str() + owned.size()) return 0;
  return value;
}

}  // namespace orvex::utils
