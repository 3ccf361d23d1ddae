#include "gtp/sgf/sgf_properties.h"

#include <cerrno>
#include <cmath>
#include <cstdlib>
#include <limits>
#include <optional>
#include <string>

#include "gtp/sgf/colour.h"
#include "gtp/sgf/decimal.h"
#include "utils/number_text.h"

namespace orvex::sgf {

namespace {

// A point value: empty, or "tt" on boards up to 19, is a pass; otherwise its first two letters.
// A value of one letter names no point.
std::optional<Stone> ReadPoint(std::string_view value, int32_t size, int32_t colour) {
  if (value.empty() || (size <= 19 && value == "tt")) return Stone{-1, -1, colour};
  if (value.size() < 2) return std::nullopt;
  return Stone{ToNum(value, 0), ToNum(value, 1), colour};
}

// The readers of the move and setup properties: each value adds a setup stone or sets the move;
// false when the value names no point.
bool abaw(const Kifu& kifu, Node& node, std::string_view value, Colour colour) {
  std::optional<Stone> stone = ReadPoint(value, kifu.Size, RecordValue(colour));
  if (stone) node.AddSetup(*stone);
  return stone.has_value();
}

bool bw(const Kifu& kifu, Node& node, std::string_view value, Colour colour) {
  std::optional<Stone> move = ReadPoint(value, kifu.Size, RecordValue(colour));
  if (!move) return false;
  node.X = move->X;
  node.Y = move->Y;
  node.C = move->C;
  return true;
}

// The colour of a setup property: "AB" black, "AW" white; none for any other identifier.
std::optional<Colour> SetupColour(std::string_view ident) {
  if (ident.size() != 2 || ident.front() != 'A') return std::nullopt;
  return ColourOfSgfLetter(ident.substr(1));
}

// The largest board SGF can name (points are letters a-z and A-Z).
constexpr int64_t kMaxSize = 52;

int32_t ReadSize(std::string_view value) {
  std::optional<int64_t> size = ParseDecimal(value, 1, kMaxSize);
  return size ? static_cast<int32_t>(*size) : 19;
}

int64_t ReadHandicap(std::string_view value) {
  return ParseDecimal(value, std::numeric_limits<int64_t>::min(),
                      std::numeric_limits<int64_t>::max())
      .value_or(0);
}

float ReadKomi(std::string_view value) {
  // strtof reads more than decimal text (hexadecimal, leading white space, "nan(...)").
  if (!utils::IsDecimalFloatText(value)) return 7.5f;
  std::string owned(value);
  char* end = nullptr;
  errno = 0;
  float komi = std::strtof(owned.c_str(), &end);
  if (end != owned.c_str() + owned.size()) return 7.5f;
  if (errno == ERANGE && std::isinf(komi)) return 7.5f;
  return komi;
}

}  // namespace

void ReadPropertyValue(Kifu& kifu, Node& node, std::string_view ident, std::string_view value,
                       bool first) {
  if (const std::optional<Colour> move_colour = ColourOfSgfLetter(ident)) {
    if (bw(kifu, node, value, *move_colour)) ++kifu.NodeCount;
  } else if (const std::optional<Colour> setup_colour = SetupColour(ident)) {
    if (abaw(kifu, node, value, *setup_colour)) ++kifu.NodeCount;
  } else if (first && ident == "SZ") {
    kifu.Size = ReadSize(value);
  } else if (first && ident == "KM") {
    kifu.Komi = ReadKomi(value);
  } else if (first && ident == "HA") {
    kifu.Handicap = ReadHandicap(value);
  }
}

}  // namespace orvex::sgf
