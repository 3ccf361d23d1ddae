#pragma once

#include <cstdint>
#include <string>
#include <string_view>

namespace orvex::utils {

// Number <-> text conversions shared by the JSON writer and the typed getters. Every "shortest"
// form is the shortest decimal that reads back to exactly the same double.

/// Plain decimal, never an exponent: 300, 1.5, 1234567, 0.0000001.
std::string ShortestPlain(double value);

/// The JSON writer's form: plain when 1e-6 <= |value| < 1e21 (or zero), otherwise with an
/// exponent whose negative form has no leading zero: 1e+21, 1e-7.
std::string ShortestJson(double value);

/// The general form: plain unless the decimal exponent is below -4 or at least 6, then mantissa,
/// "e", sign and at least two exponent digits: 1200, 0.5, 1.234567e+06, 1e-05.
std::string ShortestGeneral(double value);

/// A decimal integer with an optional sign and digits only; anything else gives 0, and a number
/// beyond the 64-bit range gives the nearest limit.
int64_t ParseIntText(std::string_view text);

/// Whether `text` is a decimal floating-point number and nothing else: an optional sign, then
/// digits with an optional fraction (at least one digit in all) and an optional exponent, or one
/// of the words inf, infinity and nan in any letter case. Hexadecimal text is not.
bool IsDecimalFloatText(std::string_view text);

/// A floating-point number as IsDecimalFloatText accepts it; unreadable text gives 0, too large a
/// number an infinity of its sign.
double ParseFloatText(std::string_view text);

}  // namespace orvex::utils
