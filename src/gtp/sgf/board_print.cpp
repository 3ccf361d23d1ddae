// The console drawing of a Position.

#include <fmt/format.h>

#include "gtp/sgf/position.h"
#include "utils/log.h"

namespace orvex::sgf {

namespace {

// Shifts only a to z into capitals, letter by letter, and keeps other characters as IntToAIChar
// gave them.
std::string ColumnLabel(int32_t x) {
  std::string letter = IntToAIChar(x);
  for (char& c : letter) {
    if (c >= 'a' && c <= 'z') c = static_cast<char>(c - 'a' + 'A');
  }
  return letter;
}

const char* CellText(int32_t colour) {
  if (colour == B) return "X";
  if (colour == W) return "O";
  return "-";
}

}  // namespace

std::string Position::BoardText() const {
  std::string text;
  if (Size > 0) {
    // Two blanks stand above the row numbers, which are padded to the same width, so the labels
    // line up with the cells.
    text = fmt::format("{:>2}", "");
    for (int32_t x = 0; x < Size; ++x) text += fmt::format("{:>3}", ColumnLabel(x));
    text += "\n";
  }
  for (int32_t y = 0; y < Size; ++y) {
    // Row 0 comes first with the highest number: at Size 19, y = 0 is labelled 19 and y = 18 is
    // labelled 1.
    text += fmt::format("{:>2}", Size - y);
    for (int32_t x = 0; x < Size; ++x) text += fmt::format("{:>3}", CellText(GetPosition(x, y)));
    text += "\n";
  }
  // With Size 0 this newline is the whole text.
  return text + "\n";
}

std::vector<std::string> Position::PrintBoard(
    const std::function<void(std::string_view)>& write) const {
  write(BoardText());
  return {};
}

std::vector<std::string> Position::PrintBoard() const {
  return PrintBoard([](std::string_view text) { utils::PrintChannel().Write(text); });
}

}  // namespace orvex::sgf
