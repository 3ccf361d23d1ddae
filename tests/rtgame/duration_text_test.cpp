/*
 * Checks how FormatDuration writes a time: below a minute in one unit, with the fraction's
 * trailing zeros dropped, and from a minute up with every smaller unit down to seconds, so an hour
 * is 1h0m0s. A negative time gets a leading minus sign.
 */
#include "rtgame/duration_text.h"

#include <gtest/gtest.h>

namespace orvex::rtgame {
namespace {

TEST(DurationText, WritesThinkingTimesAsTheLogShowsThem) {
  using std::chrono::nanoseconds;
  struct DurationCase {
    int64_t ns;
    const char* text;
  };
  const DurationCase cases[] = {
      {0, "0s"},
      {1, "1ns"},
      {999, "999ns"},
      {1'500, "1.5µs"},
      {1'000, "1µs"},
      {1'234'567, "1.234567ms"},
      {999'999'999, "999.999999ms"},
      {1'000'000'000, "1s"},
      {2'500'000'000, "2.5s"},
      {1'000'000'001, "1.000000001s"},
      {60'000'000'000, "1m0s"},
      {61'500'000'000, "1m1.5s"},
      {3'600'000'000'000, "1h0m0s"},
      {3'723'000'000'000, "1h2m3s"},
      {-1'500'000, "-1.5ms"},
  };
  for (const DurationCase& row : cases) {
    EXPECT_EQ(FormatDuration(nanoseconds(row.ns)), row.text) << row.ns;
  }
}

}  // namespace
}  // namespace orvex::rtgame
