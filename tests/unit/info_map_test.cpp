/*
 * Pins down how InfoMap converts a stored Json value when it is read as a string, an integer or a
 * double, and how its writes behave. A table feeds one value at a time through Set and compares
 * the three getters with the expected results. The remaining tests cover NaN, merging and clearing
 * through BatchSet and Clear, and a writer thread racing a reader.
 */
#include "platform/info_map.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <thread>

namespace orvex::platform {
namespace {

// One stored value with the result each getter must give for it; name appears only in failure
// messages.
struct GetterCase {
  const char* name;
  Json value;
  std::string as_string;
  int64_t as_int;
  double as_double;
};

TEST(InfoMap, GettersConvertEachKindOfValue) {
  const int64_t kMax = std::numeric_limits<int64_t>::max();
  const int64_t kMin = std::numeric_limits<int64_t>::min();
  // The getters follow separate rules. Text converts to an integer only when all of it is a signed
  // decimal, so "7.5" gives 0 as an integer but 7.5 as a double, while true gives 1 and 0.
  // Integers out of range stop at the int64_t limits: 1e23 reads as kMax.
  const GetterCase cases[] = {
      {"null", Json(), "", 0, 0},
      {"whole double", Json(300.0), "300", 300, 300},
      {"fraction", Json(1.5), "1.5", 1, 1.5},
      {"million never exponent", Json(1234567.0), "1234567", 1234567, 1234567},
      {"negative truncates toward zero", Json(-2.9), "-2.9", -2, -2.9},
      {"tiny double plain", Json(0.0000001), "0.0000001", 0, 0.0000001},
      {"integer", Json(int64_t{42}), "42", 42, 42},
      {"true", Json(true), "true", 1, 0},
      {"false", Json(false), "false", 0, 0},
      {"decimal text", Json("815"), "815", 815, 815},
      {"signed text", Json("+7"), "+7", 7, 7},
      {"fraction text", Json("7.5"), "7.5", 0, 7.5},
      {"exponent text", Json("1e3"), "1e3", 0, 1000},
      {"word text", Json("abc"), "abc", 0, 0},
      {"padded text", Json(" 5"), " 5", 0, 0},
      {"huge text", Json("99999999999999999999"), "99999999999999999999", kMax, 1e20},
      {"huge negative text", Json("-99999999999999999999"), "-99999999999999999999", kMin, -1e20},
      {"hexadecimal text", Json("0x10"), "0x10", 0, 0},
      {"signed hexadecimal text", Json("-0X1A"), "-0X1A", 0, 0},
      {"hexadecimal float text", Json("0x1p4"), "0x1p4", 0, 0},
      {"infinity word", Json("inf"), "inf", 0, std::numeric_limits<double>::infinity()},
      {"infinity in full", Json("-Infinity"), "-Infinity", 0,
       -std::numeric_limits<double>::infinity()},
      {"exponent without digits", Json("1e"), "1e", 0, 0},
      {"point alone", Json("."), ".", 0, 0},
      {"fraction without integer digits", Json("-.5"), "-.5", 0, -0.5},
      {"double beyond 2^53 in shortest digits", Json(1.2345678901234566e17), "123456789012345660",
       123456789012345664, 1.2345678901234566e17},
      {"2^60 in shortest digits", Json(1152921504606846976.0), "1152921504606847000",
       1152921504606846976, 1152921504606846976.0},
      {"1e23 in shortest digits", Json(1e23), "100000000000000000000000", kMax, 1e23},
      {"-1e23 in shortest digits", Json(-1e23), "-100000000000000000000000", kMin, -1e23},
      {"overflowing float text", Json("1e999"), "1e999", 0,
       std::numeric_limits<double>::infinity()},
  };
  InfoMap map;
  for (const auto& c : cases) {
    // Every case reuses one key, so each Set must also replace a value that may be of another
    // kind.
    map.Set("k", c.value);
    EXPECT_EQ(map.GetString("k"), c.as_string) << c.name;
    EXPECT_EQ(map.GetInt("k"), c.as_int) << c.name;
    EXPECT_EQ(map.GetFloat64("k"), c.as_double) << c.name;
  }
  EXPECT_EQ(map.GetString("missing"), "");
  EXPECT_EQ(map.GetInt("missing"), 0);
}

TEST(InfoMap, NotANumberTextReadsAsNan) {
  InfoMap map;
  map.Set("k", "NaN");
  // NaN compares unequal to itself, so it cannot be a row in the table above.
  EXPECT_TRUE(std::isnan(map.GetFloat64("k")));
}

TEST(InfoMap, BatchSetReplacesOnlyGivenKeys) {
  InfoMap map;
  map.BatchSet(Json{{"a", 1.0}, {"b", "x"}});
  // "b" is in both batches and takes the later value, while "a" is absent here and must survive.
  map.BatchSet(Json{{"b", "y"}, {"c", true}});
  EXPECT_EQ(map.Snapshot(), (Json{{"a", 1.0}, {"b", "y"}, {"c", true}}));
  map.Clear();
  EXPECT_EQ(map.Snapshot(), Json::object());
}

TEST(InfoMap, ConcurrentWritersAndReadersSeeWholeValues) {
  InfoMap map;
  std::thread writer([&] {
    // The two texts differ in length and content, so a torn read would match neither.
    for (int i = 0; i < 10000; ++i) map.Set("k", i % 2 ? Json("odd-value") : Json("even-value"));
  });
  for (int i = 0; i < 10000; ++i) {
    std::string seen = map.GetString("k");
    // Empty is allowed because the reader can run before the first Set, when the key is still
    // missing.
    EXPECT_TRUE(seen.empty() || seen == "odd-value" || seen == "even-value");
  }
  writer.join();
}

}  // namespace
}  // namespace orvex::platform
