#include "status/status_board.h"

namespace orvex::status {

std::vector<std::string> BoardRows(const sgf::Position& position) {
  std::vector<std::string> rows;
  for (int32_t y = 0; y < position.Size; ++y) {
    std::string row;
    for (int32_t x = 0; x < position.Size; ++x) {
      const int32_t colour = position.GetPosition(x, y);
      row += colour == sgf::B ? 'B' : colour == sgf::W ? 'W' : '.';
    }
    rows.push_back(std::move(row));
  }
  return rows;
}

}  // namespace orvex::status
