/*
 * Checks the forms a Colour takes in the record, the engine protocol, SGF, the server and on
 * display. One table holds the expected forms; the tests write each form, read three of them back,
 * and refuse other values.
 */
#include <gtest/gtest.h>

#include <cstdint>
#include <string_view>
#include <vector>

#include "go/colour.h"
#include "go/point.h"

namespace orvex::sgf {
namespace {

struct ColourForms {
  Colour colour;
  int32_t record;
  std::string_view engine_word;
  std::string_view sgf_letter;
  int64_t server_code;
  std::string_view display_name;
};

const std::vector<ColourForms> kForms = {
    {Colour::kBlack, 1, "black", "B", 1, "Black"},
    {Colour::kWhite, -1, "white", "W", -1, "White"},
};

// Literal values matter here, because the round trip below would also pass if writer and reader
// shared the same mistake.
TEST(Colour, EachBoundaryWritesItsOwnForm) {
  for (const ColourForms& forms : kForms) {
    SCOPED_TRACE(forms.display_name);
    EXPECT_EQ(RecordValue(forms.colour), forms.record);
    EXPECT_EQ(EngineWord(forms.colour), forms.engine_word);
    EXPECT_EQ(SgfLetter(forms.colour), forms.sgf_letter);
    EXPECT_EQ(ServerCode(forms.colour), forms.server_code);
    EXPECT_EQ(DisplayName(forms.colour), forms.display_name);
  }
}

TEST(Colour, EachFormReadsBackAsItsColour) {
  for (const ColourForms& forms : kForms) {
    SCOPED_TRACE(forms.display_name);
    EXPECT_EQ(ColourOfRecord(RecordValue(forms.colour)), forms.colour);
    EXPECT_EQ(ColourOfSgfLetter(SgfLetter(forms.colour)), forms.colour);
    EXPECT_EQ(ColourOfServerCode(ServerCode(forms.colour)), forms.colour);
  }
}

TEST(Colour, AnythingElseIsNoColour) {
  // Record and server code both use 1 and -1, so the same wrong numbers serve for both.
  for (int32_t value : {Empty, 2, -2}) {
    SCOPED_TRACE(value);
    EXPECT_EQ(ColourOfRecord(value), std::nullopt);
    EXPECT_EQ(ColourOfServerCode(value), std::nullopt);
  }
  // Only a single capital letter is accepted, so lowercase and whole words are refused.
  for (std::string_view letter : {"", "b", "w", "AB", "black", "Black", "1", "E"}) {
    SCOPED_TRACE(letter);
    EXPECT_EQ(ColourOfSgfLetter(letter), std::nullopt);
  }
}

}  // namespace
}  // namespace orvex::sgf
