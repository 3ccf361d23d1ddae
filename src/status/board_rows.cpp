#include "gtp/sgf/colour.h"
#include "status/status_board.h"

namespace orvex::status {

std::vector<std::string> BoardRows(const sgf::Position& position) {
  std::vector<std::string> rows;
  for (int32_t y = 0; y < position.Size; ++y) {
    std::string row;
    for (int32_t x = 0; x < position.Size; ++x) {
      const std::optional<sgf::Colour> colour = sgf::ColourOfRecord(position.GetPosition(x, y));
      row += colour ? sgf::SgfLetter(*colour) : ".";
    }
    rows.push_back(std::move(row));
  }
  return rows;
}

}  // namespace orvex::status
