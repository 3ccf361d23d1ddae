/*
 * Checks the conversion between doubles and text in both directions. ShortestGeneral and
 * ShortestPlain write a number, with and without an exponent, and IsDecimalFloatText decides which
 * texts ParseFloatText reads as a number.
 */
#include "utils/number_text.h"

#include <gtest/gtest.h>

#include <string>

namespace orvex::utils {
namespace {

// Plain digits are used from 0.0001 up to just below 1e6; 999999 stays as it is, while 1e6 becomes
// 1e+06.
TEST(NumberText, GeneralFormSwitchesToExponentOutsideItsRange) {
  const std::pair<double, const char*> cases[] = {
      {1200, "1200"},     {0.5, "0.5"},       {1234567, "1.234567e+06"},
      {0.00001, "1e-05"}, {0.0001, "0.0001"}, {999999, "999999"},
      {1e6, "1e+06"},     {-3.5, "-3.5"},     {1e100, "1e+100"},
  };
  for (const auto& [value, text] : cases) EXPECT_EQ(ShortestGeneral(value), text) << text;
}

// Zeros fill the places after the shortest digits that identify the double. 9007199254740993 has
// no double of its own, so its neighbour ending in 2 is written.
TEST(NumberText, PlainFormIsShortestExact) {
  const std::pair<double, std::string> cases[] = {
      {0.1, "0.1"},
      {1e21, "1000000000000000000000"},
      {2.5e-7, "0.00000025"},
      {-0.0, "-0"},
      {123.456, "123.456"},
      {9007199254740993.0, "9007199254740992"},
      {1e23, "100000000000000000000000"},
      {1.2345678901234568e20, "123456789012345680000"},
      {1.7976931348623157e308, "17976931348623157" + std::string(292, '0')},
      {5e-324, "0." + std::string(323, '0') + "5"},
  };
  for (const auto& [value, text] : cases) EXPECT_EQ(ShortestPlain(value), text) << text;
}

// Only decimal text is a number; strtod alone would also read hexadecimal.
TEST(NumberText, FloatTextIsDecimalOnly) {
  const std::pair<const char*, bool> cases[] = {
      {"0", true},       {"-1.5", true},    {"+.5", true},  {"5.", true},    {"1e3", true},
      {"1E-3", true},    {"2.5e+10", true}, {"inf", true},  {"-INF", true},  {"Infinity", true},
      {"nan", true},     {"NaN", true},     {"", false},    {".", false},    {"-", false},
      {"e3", false},     {"1e", false},     {"1e+", false}, {"0x10", false}, {"0X1A", false},
      {"-0x10", false},  {"0x1p4", false},  {" 5", false},  {"5 ", false},   {"infin", false},
      {"nan(1)", false}, {"1_000", false},  {"1,5", false},
  };
  for (const auto& [text, decimal] : cases) {
    EXPECT_EQ(IsDecimalFloatText(text), decimal) << text;
    if (!decimal) {
      // Rejected text reads as zero, so a caller who must tell it from a real 0 needs
      // IsDecimalFloatText.
      EXPECT_EQ(ParseFloatText(text), 0) << text;
    }
  }
  EXPECT_EQ(ParseFloatText("0x10"), 0);
  EXPECT_EQ(ParseFloatText("16"), 16);
}

}  // namespace
}  // namespace orvex::utils
