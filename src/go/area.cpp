// Area counting and direct set-up of a Position.

#include <string>

#include "go/position.h"

namespace orvex::sgf {

namespace {

// The owner of a region that touches stones of both colours.
constexpr int32_t kNoOwner = 5;

// Text of nothing but white space gives an empty view; " dd " gives "dd".
std::string_view TrimSpace(std::string_view text) {
  constexpr std::string_view kSpace = " \t\n\v\f\r";
  size_t first = text.find_first_not_of(kSpace);
  if (first == std::string_view::npos) return {};
  return text.substr(first, text.find_last_not_of(kSpace) - first + 1);
}

}  // namespace

// Gives two points in a corner, three on an edge and four elsewhere on boards of two lines or
// more. It does not check that (x, y) itself is on the board.
std::vector<Stone> Position::Neighbar4(int32_t x, int32_t y) const {
  std::vector<Stone> list;
  if (y > 0) list.push_back(Stone{x, y - 1});
  if (x > 0) list.push_back(Stone{x - 1, y});
  if (y < size_ - 1) list.push_back(Stone{x, y + 1});
  if (x < size_ - 1) list.push_back(Stone{x + 1, y});
  return list;
}

// Flood fill from an empty cell. Returns B or W if the region touches only that colour, kNoOwner
// if it touches both, and Empty if it touches no stone, as on an empty board. The caller must have
// called BeginWalk; the region's cells are left in `walk_` for FillRegion.
int32_t Position::calcMyArea(int32_t index) const {
  walk_.clear();
  Visit(index);
  walk_.push_back(index);
  int32_t owner = Empty;
  // `walk_` is queue and result in one and grows inside the loop, so it is walked by index;
  // push_back could invalidate iterators.
  for (size_t i = 0; i < walk_.size(); ++i) {
    int32_t next[4];
    int count = NeighbourCells(walk_[i], next);
    for (int k = 0; k < count; ++k) {
      int32_t colour = schema_[next[k]];
      if (colour == Empty) {
        if (Visit(next[k])) walk_.push_back(next[k]);
      } else if (owner == Empty) {
        owner = colour;
      } else if (owner != colour) {
        // This value sticks: it is neither Empty nor a stone's colour, so no later neighbour can
        // turn it back into an owner.
        owner = kNoOwner;
      }
    }
  }
  return owner;
}

// Works on the cells left by the latest calcMyArea, so it must follow that call directly. Regions
// that are neutral or touch no stone stay empty.
void Position::FillRegion(int32_t owner) {
  if (owner != B && owner != W) return;
  for (int32_t cell : walk_) schema_[cell] = owner;
}

void Position::checkEmptyArea(int32_t x, int32_t y) {
  if (GetPosition(x, y) != Empty || !OnBoard(x, y)) return;
  BeginWalk();
  FillRegion(calcMyArea(GetCoor(x, y)));
}

// Each empty region is walked once: a filled region is no longer empty, and one without an owner
// stays marked as visited for the rest of the scan.
void Position::ResetEmptyAreaToC() {
  // One BeginWalk for the whole scan: a new one for each region would forget the marks, and a
  // neutral region of 10 cells would be walked 10 times.
  BeginWalk();
  for (int32_t cell = 0; cell < static_cast<int32_t>(schema_.size()); ++cell) {
    if (schema_[cell] == Empty && mark_[cell] != epoch_) FillRegion(calcMyArea(cell));
  }
}

// A dead stone becomes a stone of the other colour and counts as that side's capture; empty points
// are skipped. Each stone should be listed once, since a second mention turns it back and adds a
// capture for the other side.
void Position::SetDead(const std::vector<Stone>& list) {
  for (const Stone& stone : list) {
    int32_t colour = GetPosition(stone.X, stone.Y);
    if (colour == B) {
      SetPosition(stone.X, stone.Y, W);
      ++white_cap_;
    } else if (colour == W) {
      SetPosition(stone.X, stone.Y, B);
      ++black_cap_;
    }
  }
}

void Position::SetColor(const std::vector<Stone>& list, int32_t color) {
  for (const Stone& stone : list) {
    int32_t colour = GetPosition(stone.X, stone.Y);
    // Replacing a stone of the other colour counts as a capture for `color`. If `color` is Empty,
    // stones are removed and neither count changes.
    if (colour != Empty && colour != color) {
      if (color == B) ++black_cap_;
      if (color == W) ++white_cap_;
    }
    SetPosition(stone.X, stone.Y, color);
  }
}

std::pair<std::vector<std::string>, std::vector<std::string>> Position::GetStones() const {
  std::pair<std::vector<std::string>, std::vector<std::string>> stones;
  for (int32_t x = 0; x < size_; ++x) {
    for (int32_t y = 0; y < size_; ++y) {
      int32_t colour = GetPosition(x, y);
      if (colour == B) stones.first.push_back(IntToChar(x) + IntToChar(y));
      if (colour == W) stones.second.push_back(IntToChar(x) + IntToChar(y));
    }
  }
  return stones;
}

// Adds stones without clearing the board first. White is placed second, so a point in both lists
// ends up white. Pieces that are not two characters long after trimming are skipped.
void Position::SetBoardPos(std::string_view b, std::string_view w) {
  for (auto [points, colour] : {std::pair{b, B}, std::pair{w, W}}) {
    size_t start = 0;
    // For "dd:pp" `start` goes 0, 3, 6 and the loop ends, as 6 > 5. When `start` equals the size,
    // the last piece is empty and is skipped.
    while (start <= points.size()) {
      size_t end = points.find(':', start);
      if (end == std::string_view::npos) end = points.size();
      std::string_view piece = TrimSpace(points.substr(start, end - start));
      if (piece.size() == 2) SetPosition(ToNum(piece, 0), ToNum(piece, 1), colour);
      start = end + 1;
    }
  }
}

}  // namespace orvex::sgf
