// The console drawing of a Position.

#include "go/position.h"
#include "utils/log.h"

namespace orvex::sgf {

namespace {

// Changes only the letters a to z; other characters in the label stay as they are.
std::string ColumnLabel(int32_t x) {
  std::string letter = IntToAIChar(x);
  for (char& c : letter) {
    if (c >= 'a' && c <= 'z') c = static_cast<char>(c - 'a' + 'A');
  }
  return letter;
}

// Any value other than B and W is drawn as an empty point.
char CellMark(int32_t colour) {
  if (colour == B) return 'X';
  if (colour == W) return 'O';
  return '-';
}

// The board is drawn after every move; appending in place keeps that to one allocation.
void AppendRightAligned(std::string& text, std::string_view cell, size_t width) {
  // A cell wider than `width` is appended whole, never cut.
  if (cell.size() < width) text.append(width - cell.size(), ' ');
  text += cell;
}

}  // namespace

std::string Position::BoardText() const {
  constexpr size_t kLabelWidth = 2;
  constexpr size_t kCellWidth = 3;
  std::string text;
  if (size_ > 0) {
    const size_t line = kLabelWidth + kCellWidth * static_cast<size_t>(size_) + 1;
    text.reserve(line * static_cast<size_t>(size_ + 1) + 1);
    AppendRightAligned(text, "", kLabelWidth);
    for (int32_t x = 0; x < size_; ++x) AppendRightAligned(text, ColumnLabel(x), kCellWidth);
    text += '\n';
  }
  for (int32_t y = 0; y < size_; ++y) {
    // Rows are numbered from the top down, so y = 0 carries the label `size_` and the last row 1.
    AppendRightAligned(text, std::to_string(size_ - y), kLabelWidth);
    for (int32_t x = 0; x < size_; ++x) {
      text.append(kCellWidth - 1, ' ');
      text += CellMark(GetPosition(x, y));
    }
    text += '\n';
  }
  text += '\n';
  return text;
}

std::vector<std::string> Position::PrintBoard(
    const std::function<void(std::string_view)>& write) const {
  // The whole board goes out in a single write. The returned list is always empty.
  write(BoardText());
  return {};
}

std::vector<std::string> Position::PrintBoard() const {
  return PrintBoard([](std::string_view text) { utils::PrintChannel().Write(text); });
}

}  // namespace orvex::sgf
