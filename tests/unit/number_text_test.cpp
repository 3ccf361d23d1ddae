#include "utils/number_text.h"

#include <gtest/gtest.h>

namespace orvex::utils {
namespace {

TEST(NumberText, GeneralFormSwitchesToExponentOutsideItsRange) {
  const std::pair<double, const char*> cases[] = {
      {1200, "1200"},     {0.5, "0.5"},       {1234567, "1.234567e+06"},
      {0.00001, "1e-05"}, {0.0001, "0.0001"}, {999999, "999999"},
      {1e6, "1e+06"},     {-3.5, "-3.5"},     {1e100, "1e+100"},
  };
  for (const auto& [value, text] : cases) EXPECT_EQ(ShortestGeneral(value), text) << text;
}

TEST(NumberText, PlainFormIsShortestExact) {
  EXPECT_EQ(ShortestPlain(0.1), "0.1");
  EXPECT_EQ(ShortestPlain(1e21), "1000000000000000000000");
  EXPECT_EQ(ShortestPlain(2.5e-7), "0.00000025");
}

}  // namespace
}  // namespace orvex::utils
