/*
 * Checks the exact text that JsonText and JsonQuote write, and what ParseDynamic accepts. Writing
 * is tested with a table of values, then with broken UTF-8 and with a record whose field order
 * matters. Parsing is tested for the number type it yields and for input that is not exactly one
 * JSON value.
 */
#include "utils/json_text.h"

#include <gtest/gtest.h>

namespace orvex::utils {
namespace {

struct WriterCase {
  const char* name;
  Json value;
  const char* text;
};

TEST(JsonText, WritesValuesAsPeersExpect) {
  // Doubles switch to exponent form at both ends: 0.000001 and 1e20 are written plainly, 1e-7 and
  // 1e21 are not.
  const WriterCase cases[] = {
      {"integer", Json(42), "42"},
      {"negative integer", Json(-1), "-1"},
      {"whole double", Json(300.0), "300"},
      {"fraction", Json(250.5), "250.5"},
      {"small plain", Json(0.000001), "0.000001"},
      {"tiny uses exponent", Json(1e-7), "1e-7"},
      {"huge uses exponent", Json(1e21), "1e+21"},
      {"just below switch", Json(1e20), "100000000000000000000"},
      {"beyond 2^53 in shortest digits", Json(1.2345678901234568e20), "123456789012345680000"},
      {"negative beyond 2^53 in shortest digits", Json(-1.2345678901234566e17),
       "-123456789012345660"},
      {"negative zero", Json(-0.0), "-0"},
      {"nan", Json(std::nan("")), "null"},
      {"html characters", Json("a<b>&c"), R"("a\u003cb\u003e\u0026c")"},
      {"quote and backslash", Json("\"\\"), R"("\"\\")"},
      {"control characters", Json("\n\r\t\x01\x1f"), R"("\n\r\t\u0001\u001f")"},
      {"line separators", Json("\xE2\x80\xA8\xE2\x80\xA9"), R"("\u2028\u2029")"},
      {"chinese kept", Json("围棋"), "\"围棋\""},
      {"delete kept", Json("\x7f"), "\"\x7f\""},
      {"map keys ascending", Json{{"user_id", 1}, {"hall", "1"}, {"room", "0"}},
       R"({"hall":"1","room":"0","user_id":1})"},
      {"empty list", Json::array(), "[]"},
      {"nested", Json{{"move", {{"y", 3}, {"x", 2}}}}, R"({"move":{"x":2,"y":3}})"},
  };
  for (const auto& c : cases) EXPECT_EQ(JsonText(c.value), c.text) << c.name;
}

TEST(JsonText, InvalidUtf8BecomesReplacementEscape) {
  // The literal is split because "b" is a hex digit and would otherwise join the \xff escape. The
  // final \xC3 opens a two-byte sequence that the end of the text cuts off.
  EXPECT_EQ(JsonQuote("a\xff"
                      "b\xC3"),
            R"("a\ufffdb\ufffd")");
  // Each of the three bytes gets its own escape, rather than one for the sequence.
  EXPECT_EQ(JsonQuote("\xED\xA0\x80"), R"("\ufffd\ufffd\ufffd")");  // a UTF-16 surrogate
}

TEST(JsonText, OrderedRecordKeepsFieldOrder) {
  OrderedJson record;
  // Sorted keys would give game, gtp, user, so this order shows that insertion order is kept.
  record["user"] = 1;
  record["gtp"] = "";
  record["game"] = nullptr;
  EXPECT_EQ(JsonText(record), R"({"user":1,"gtp":"","game":null})");
}

TEST(ParseDynamic, NumbersBecomeDoubles) {
  auto parsed = ParseDynamic(R"({"a":7,"b":[1,2.5]})");
  ASSERT_TRUE(parsed.ok());
  // 7 has no fraction, yet it must still be held as a double.
  EXPECT_TRUE((*parsed)["a"].is_number_float());
  EXPECT_TRUE((*parsed)["b"][0].is_number_float());
  EXPECT_EQ((*parsed)["b"][1].get<double>(), 2.5);
}

TEST(ParseDynamic, RejectsWhatIsNotOneValue) {
  for (const char* text : {"", "   ", "\xEF\xBB\xBF{}", "{} x", "{}{}", "<html>", "{\"a\":}"}) {
    EXPECT_FALSE(ParseDynamic(text).ok()) << text;
  }
  // Whitespace around the value is fine, and a bare null is a successful parse, not a failure.
  EXPECT_TRUE(ParseDynamic(" null\n").ok());
}

}  // namespace
}  // namespace orvex::utils
