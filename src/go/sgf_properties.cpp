#include "go/sgf_properties.h"

#include <cerrno>
#include <cmath>
#include <cstdlib>
#include <limits>
#include <optional>
#include <string>

#include "go/colour.h"
#include "go/decimal.h"
#include "utils/number_text.h"

namespace orvex::sgf {

namespace {

// Sets X and Y of `point` from a point value: empty, or "tt" on boards up to 19, is a pass
// (-1, -1); otherwise its first two letters. False, with `point` unchanged, for a value of one
// letter, which names no point. (Writing into the caller's stone rather than returning one
// keeps the two coordinates from being stored apart and read back as one, a stall per move.)
bool ReadPoint(std::string_view value, int32_t size, Stone& point) {
  if (value.empty() || (size <= 19 && value == "tt")) {
    point.X = -1;
    point.Y = -1;
    return true;
  }
  if (value.size() < 2) return false;
  point.X = ToNum(value, 0);
  point.Y = ToNum(value, 1);
  return true;
}

// The readers of the move and setup properties: each value adds a setup stone or sets the move;
// false when the value names no point.
bool abaw(const Kifu& kifu, Node& node, std::string_view value, Colour colour) {
  Stone stone{0, 0, colour};
  if (!ReadPoint(value, kifu.Size(), stone)) return false;
  node.AddSetup(stone);
  return true;
}

bool bw(const Kifu& kifu, Node& node, std::string_view value, Colour colour) {
  if (!ReadPoint(value, kifu.Size(), node)) return false;
  node.C = colour;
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
    if (bw(kifu, node, value, *move_colour)) kifu.CountNode();
  } else if (const std::optional<Colour> setup_colour = SetupColour(ident)) {
    if (abaw(kifu, node, value, *setup_colour)) kifu.CountNode();
  } else if (first && ident == "SZ") {
    kifu.SetSize(ReadSize(value));
  } else if (first && ident == "KM") {
    kifu.SetKomi(ReadKomi(value));
  } else if (first && ident == "HA") {
    kifu.SetHandicap(ReadHandicap(value));
  }
}

}  // namespace orvex::sgf
