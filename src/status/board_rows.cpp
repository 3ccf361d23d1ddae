#include "go/colour.h"
#include "status/status_board.h"

namespace orvex::status {

// The board is published several times a move: each row is one allocation, filled in place.
std::vector<std::string> BoardRows(const sgf::Position& position) {
  const size_t size = position.Size() > 0 ? static_cast<size_t>(position.Size()) : 0;
  std::vector<std::string> rows;
  rows.reserve(size);
  for (int32_t y = 0; y < position.Size(); ++y) {
    std::string& row = rows.emplace_back(size, '.');
    for (int32_t x = 0; x < position.Size(); ++x) {
      const std::optional<sgf::Colour> colour = sgf::ColourOfRecord(position.GetPosition(x, y));
      if (colour) row[static_cast<size_t>(x)] = sgf::SgfLetter(*colour).front();
    }
  }
  return rows;
}

}  // namespace orvex::status
