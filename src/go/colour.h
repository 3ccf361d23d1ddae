#pragma once

// Black and white, and how each side of the program writes them: the engine's word, the SGF
// letter, the real-time server's code and the name shown to a person. Every conversion of a
// colour to or from text or a code goes through here.

#include <cstdint>
#include <optional>
#include <string_view>

namespace orvex::sgf {

/// A player's colour. "No colour" (an empty point, a node without a move) is an empty optional,
/// never a third value.
enum class Colour : int32_t { kBlack = 1, kWhite = -1 };

/// The other colour: white for black, black for white.
Colour Opposite(Colour colour);

/// The record's integer of the colour: B or W.
int32_t RecordValue(Colour colour);
/// The record's integer of a colour or of none: B, W or Empty.
int32_t RecordValue(std::optional<Colour> colour);
/// The colour of a record integer; none for Empty or any other value.
std::optional<Colour> ColourOfRecord(int32_t value);

/// The GTP word of the colour: "black" or "white".
std::string_view EngineWord(Colour colour);

/// The SGF letter of the colour, as in the B and W properties: "B" or "W".
std::string_view SgfLetter(Colour colour);
/// The colour of exactly "B" or "W"; none for any other text.
std::optional<Colour> ColourOfSgfLetter(std::string_view letter);

/// The real-time server's code of the colour: 1 black, -1 white.
int64_t ServerCode(Colour colour);
/// The colour of the server's code 1 or -1; none for any other code.
std::optional<Colour> ColourOfServerCode(int64_t code);

/// The colour's name for a person: "Black" or "White".
std::string_view DisplayName(Colour colour);

}  // namespace orvex::sgf
