#pragma once

// Points, colours and the three notations of a point: the record's integers, SGF letters and GTP
// vertices.

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "go/colour.h"
#include "utils/result.h"

namespace orvex::sgf {

/// The record's integers of a colour: the board's cells hold them.
inline constexpr int32_t B = 1;
inline constexpr int32_t W = -1;
inline constexpr int32_t Empty = 0;

/// A point with a colour: X is the column from 0 at the left, Y the row from 0 at the top, and
/// X = Y = -1 is a pass; C is empty for a point without a stone. Used wherever only a move's point
/// and colour matter: the ko record, setup stones, lists of captured stones and points read from an
/// engine.
struct Stone {
  int32_t X = 0;
  int32_t Y = 0;
  std::optional<Colour> C = std::nullopt;

  friend bool operator==(const Stone&, const Stone&) = default;
};

/// The character whose code point is 97 + x ("a" for 0, "t" for 19), UTF-8 encoded; no range
/// check, so -1 gives "`".
std::string IntToChar(int32_t x);

/// The GTP column letter of x in lower case: a..h for 0..7, then j..z (the letter i is skipped).
std::string IntToAIChar(int32_t x);

/// The two SGF letters of a point, a -1 coordinate written as "t": (3, 15) gives "dp".
std::string PointToStr(int32_t x, int32_t y);

/// The SGF property value of a point: (3, 15) gives "[dp]", a pass "[tt]".
std::string CoorToStr(int32_t x, int32_t y);

/// The byte of `value` at `index` minus 97: a lowercase letter gives 0..25. The caller makes sure
/// the byte exists.
int32_t ToNum(std::string_view value, size_t index);

/// The GTP vertex of `point` on a board of `size` lines: its column letter and its row counted
/// from the bottom ("d4" for (3, 15) on 19), or "pass" when either coordinate is negative, as the
/// board treats such a point.
std::string Vertex(const Stone& point, int32_t size);

/// Reads the GTP vertices of an engine answer, separated by white space, into points on a board
/// of `size` (only X and Y set; "pass" in any case gives -1, -1). No range check. Fails, without
/// any point, on a row number that is not a decimal integer.
utils::Result<std::vector<Stone>> ParseMove(std::string_view text, int32_t size);

}  // namespace orvex::sgf
