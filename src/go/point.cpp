/*
 * Converts points between integer coordinates, SGF letters and engine vertices. The writers build
 * on CodePointText, which encodes 97 plus a coordinate; ParseMove goes the other way, cutting an
 * answer at white space and handing each piece to ParseVertex. Record rows count from the top and
 * vertex rows from the bottom, so the vertex functions that deal with rows need the board size.
 */
#include "go/point.h"

#include <limits>

#include "go/decimal.h"

namespace orvex::sgf {

namespace {

// UTF-8 form of one code point; values that are no code point become U+FFFD.
std::string CodePointText(int64_t code) {
  if (code < 0 || code > 0x10FFFF || (code >= 0xD800 && code <= 0xDFFF)) code = 0xFFFD;
  auto u = static_cast<uint32_t>(code);
  std::string text;
  if (u < 0x80) {
    text += static_cast<char>(u);
  } else if (u < 0x800) {
    text += static_cast<char>(0xC0 | (u >> 6));
    text += static_cast<char>(0x80 | (u & 0x3F));
  } else if (u < 0x10000) {
    // The replacement value takes this branch too: 0xFFFD becomes the bytes EF BF BD.
    text += static_cast<char>(0xE0 | (u >> 12));
    text += static_cast<char>(0x80 | ((u >> 6) & 0x3F));
    text += static_cast<char>(0x80 | (u & 0x3F));
  } else {
    text += static_cast<char>(0xF0 | (u >> 18));
    text += static_cast<char>(0x80 | ((u >> 12) & 0x3F));
    text += static_cast<char>(0x80 | ((u >> 6) & 0x3F));
    text += static_cast<char>(0x80 | (u & 0x3F));
  }
  return text;
}

std::string SgfLetter(int32_t v) { return v == -1 ? std::string("t") : IntToChar(v); }

// The white space that separates engine vertices: tab, line feed, form feed, carriage return and
// space (a vertical tab is not one).
bool IsSeparator(char c) { return c == '\t' || c == '\n' || c == '\f' || c == '\r' || c == ' '; }

bool IsPassWord(std::string_view piece) {
  constexpr std::string_view kPass = "pass";
  if (piece.size() != kPass.size()) return false;
  for (size_t i = 0; i < piece.size(); ++i) {
    char c = piece[i];
    if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
    if (c != kPass[i]) return false;
  }
  return true;
}

utils::Result<Stone> ParseVertex(std::string_view piece, int32_t size) {
  if (IsPassWord(piece)) return Stone{-1, -1};
  // The first byte exists because ParseMove passes on pieces of at least one byte.
  int32_t column = static_cast<unsigned char>(piece[0]);
  if (column >= 'A' && column <= 'Z') column += 'a' - 'A';
  // Vertex columns skip i, so letters after it move down by one: j gives column 8. D4 on 19 lines
  // gives column 3 and row 19 - 4 = 15.
  if (column > 'i') --column;
  std::string_view row_text = piece.substr(1);
  std::optional<int64_t> row = ParseDecimal(row_text, std::numeric_limits<int32_t>::min(),
                                            std::numeric_limits<int32_t>::max());
  if (!row) return utils::Error{"parsing \"" + std::string(row_text) + "\": not a row number"};
  return Stone{column - 'a', static_cast<int32_t>(size - *row)};
}

}  // namespace

std::string IntToChar(int32_t x) { return CodePointText(int64_t{97} + x); }

std::string IntToAIChar(int32_t x) {
  int64_t code = int64_t{97} + x;
  // x = 8 would give code 105, the letter i; the extra one makes it 106, j, which ParseVertex
  // undoes.
  if (code >= 'i') code = int64_t{98} + x;
  return CodePointText(code);
}

std::string PointToStr(int32_t x, int32_t y) { return SgfLetter(x) + SgfLetter(y); }

std::string CoorToStr(int32_t x, int32_t y) { return "[" + PointToStr(x, y) + "]"; }

std::string Vertex(const Stone& point, int32_t size) {
  if (point.X < 0 || point.Y < 0) return "pass";
  return IntToAIChar(point.X) + std::to_string(int64_t{size} - point.Y);
}

int32_t ToNum(std::string_view value, size_t index) {
  // The unsigned cast keeps bytes from 128 up positive, so the result runs from -97 to 158.
  return static_cast<int32_t>(static_cast<unsigned char>(value[index])) - 97;
}

utils::Result<std::vector<Stone>> ParseMove(std::string_view text, int32_t size) {
  std::vector<Stone> points;
  points.reserve(5);
  size_t pos = 0;
  while (pos < text.size()) {
    if (IsSeparator(text[pos])) {
      ++pos;
      continue;
    }
    size_t end = pos;
    while (end < text.size() && !IsSeparator(text[end])) ++end;
    utils::Result<Stone> point = ParseVertex(text.substr(pos, end - pos), size);
    // One bad piece discards the points already read. Empty or blank text gives an empty list, not
    // an error.
    if (!point) return point.error();
    points.push_back(*point);
    pos = end;
  }
  return points;
}

}  // namespace orvex::sgf
