/*
 * Translates between Colour and the values used elsewhere: record integers, letters, words and
 * codes. Turning a colour into a value always succeeds, with whatever is not white taken as black;
 * the way back compares exactly and gives no colour for anything else.
 */
#include "go/colour.h"

#include "go/point.h"

namespace orvex::sgf {

namespace {

bool IsWhite(Colour colour) { return colour == Colour::kWhite; }

}  // namespace

Colour Opposite(Colour colour) { return IsWhite(colour) ? Colour::kBlack : Colour::kWhite; }

int32_t RecordValue(Colour colour) { return colour == Colour::kWhite ? W : B; }

// An absent colour becomes Empty, which ColourOfRecord turns back into none.
int32_t RecordValue(std::optional<Colour> colour) { return colour ? RecordValue(*colour) : Empty; }

std::optional<Colour> ColourOfRecord(int32_t value) {
  if (value == B) return Colour::kBlack;
  if (value == W) return Colour::kWhite;
  return std::nullopt;
}

std::string_view EngineWord(Colour colour) { return IsWhite(colour) ? "white" : "black"; }

std::string_view SgfLetter(Colour colour) { return IsWhite(colour) ? "W" : "B"; }

// Case matters: "b" gives no colour.
std::optional<Colour> ColourOfSgfLetter(std::string_view letter) {
  if (letter == "B") return Colour::kBlack;
  if (letter == "W") return Colour::kWhite;
  return std::nullopt;
}

int64_t ServerCode(Colour colour) { return IsWhite(colour) ? -1 : 1; }

std::optional<Colour> ColourOfServerCode(int64_t code) {
  if (code == 1) return Colour::kBlack;
  if (code == -1) return Colour::kWhite;
  return std::nullopt;
}

std::string_view DisplayName(Colour colour) { return IsWhite(colour) ? "White" : "Black"; }

}  // namespace orvex::sgf
