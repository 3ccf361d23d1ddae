/*
 * Applies moves to a flat array of cells and works out captures, suicide and ko. Play and Move
 * share PlaceStone: the stone goes down, dead neighbouring chains come off, a suicide is undone
 * for Play, then the ko record is updated. Liberty tests run through ChainHasNoLiberty, which
 * leaves the chain in walk_; callers must read it before the next walk overwrites it.
 */
#include "go/position.h"

#include <algorithm>

namespace orvex::sgf {

namespace {

// The liberty mark of the chain walk's scratch board.
constexpr int32_t kLibertyMark = 3;

int32_t Opponent(int32_t c) { return c == B ? W : B; }

}  // namespace

Position::Position(int32_t size)
    : schema_(size > 0 ? static_cast<size_t>(size) * static_cast<size_t>(size) : 0, Empty),
      size_(size),
      mark_(schema_.size(), 0) {
  walk_.reserve(schema_.size());
}

int32_t Position::GetPosition(int32_t x, int32_t y) const {
  return OnBoard(x, y) ? schema_[GetCoor(x, y)] : Empty;
}

void Position::SetPosition(int32_t x, int32_t y, int32_t c) {
  if (OnBoard(x, y)) schema_[GetCoor(x, y)] = c;
}

int Position::NeighbourCells(int32_t index, int32_t (&out)[4]) const {
  // A step of 1 in the index moves along Y, a step of size_ along X. On 19 lines (3, 15) is cell
  // 72, with neighbours 71, 53, 73 and 91; the edge tests keep a step from wrapping into the next
  // column.
  int32_t x = index / size_;
  int32_t y = index - x * size_;
  int count = 0;
  if (y > 0) out[count++] = index - 1;
  if (x > 0) out[count++] = index - size_;
  if (y < size_ - 1) out[count++] = index + 1;
  if (x < size_ - 1) out[count++] = index + size_;
  return count;
}

void Position::BeginWalk() const {
  // Raising the epoch unmarks the board without clearing it. Once the counter wraps to 0, old
  // marks could match again, so they are cleared and counting restarts at 1.
  if (++epoch_ == 0) {
    std::fill(mark_.begin(), mark_.end(), 0);
    epoch_ = 1;
  }
}

bool Position::Visit(int32_t index) const {
  if (mark_[index] == epoch_) return false;
  mark_[index] = epoch_;
  return true;
}

bool Position::ChainHasNoLiberty(int32_t index) const {
  const int32_t c = schema_[index];
  BeginWalk();
  walk_.clear();
  Visit(index);
  walk_.push_back(index);
  // walk_ is both queue and result: cells appended below are visited later by this same loop. On
  // true it holds the complete chain, on false just the part reached before a liberty.
  for (size_t i = 0; i < walk_.size(); ++i) {
    int32_t next[4];
    int count = NeighbourCells(walk_[i], next);
    for (int k = 0; k < count; ++k) {
      int32_t colour = schema_[next[k]];
      if (colour == Empty) return false;
      if (colour == c && Visit(next[k])) walk_.push_back(next[k]);
    }
  }
  return true;
}

int Position::RemoveIfDead(int32_t index) {
  if (!ChainHasNoLiberty(index)) return 0;
  for (int32_t cell : walk_) schema_[cell] = Empty;
  return static_cast<int>(walk_.size());
}

int Position::CaptureAround(int32_t index, int32_t c, Stone& last) {
  const int32_t other = Opponent(c);
  int32_t next[4];
  int count = NeighbourCells(index, next);
  int captured = 0;
  for (int k = 0; k < count; ++k) {
    // A chain touching the stone on two sides is already Empty at the second one, so it is counted
    // once.
    if (schema_[next[k]] != other) continue;
    int removed = RemoveIfDead(next[k]);
    if (removed == 0) continue;
    captured += removed;
    int32_t cell = walk_.back();
    last = Stone{cell / size_, cell % size_, ColourOfRecord(other)};
  }
  return captured;
}

Position& Position::FindAreaByC(Position& scratch, int32_t x, int32_t y, int32_t c) const {
  FindAreaByCFrom(scratch, x, y, c);
  return scratch;
}

void Position::FindAreaByCFrom(Position& scratch, int32_t x, int32_t y, int32_t c) const {
  // A cell already marked on scratch ends the recursion, so scratch must cover at least this
  // board's points.
  if (scratch.GetPosition(x, y) == c || GetPosition(x, y) != c) return;
  scratch.SetPosition(x, y, c);
  const std::pair<int32_t, int32_t> neighbours[] = {{x, y - 1}, {x - 1, y}, {x, y + 1}, {x + 1, y}};
  const bool exists[] = {y > 0, x > 0, y < size_ - 1, x < size_ - 1};
  for (int k = 0; k < 4; ++k) {
    if (!exists[k]) continue;
    auto [nx, ny] = neighbours[k];
    int32_t colour = GetPosition(nx, ny);
    if (colour == c) {
      FindAreaByCFrom(scratch, nx, ny, c);
    } else if (colour == Empty) {
      scratch.SetPosition(nx, ny, kLibertyMark);
      // Ends the scan of this cell only; calls further up go on with their remaining neighbours.
      return;
    }
  }
}

std::vector<Stone>& Position::CalcDeadNotCap(int32_t x, int32_t y, int32_t c,
                                             std::vector<Stone>& list) {
  if (c == Empty || GetPosition(x, y) != c) return list;
  if (!ChainHasNoLiberty(GetCoor(x, y))) return list;
  std::sort(walk_.begin(), walk_.end());
  for (int32_t cell : walk_) {
    // The capture counts stay untouched here; CapStones is what adds to them.
    schema_[cell] = Empty;
    list.push_back(Stone{cell / size_, cell % size_, ColourOfRecord(c)});
  }
  return list;
}

std::vector<Stone> Position::CheckDead(int32_t x, int32_t y, int32_t c) {
  const int32_t other = Opponent(c);
  std::vector<Stone> list;
  const std::pair<int32_t, int32_t> neighbours[] = {{x, y - 1}, {x - 1, y}, {x, y + 1}, {x + 1, y}};
  const bool exists[] = {y > 0, x > 0, y < size_ - 1, x < size_ - 1};
  for (int k = 0; k < 4; ++k) {
    auto [nx, ny] = neighbours[k];
    if (exists[k] && GetPosition(nx, ny) == other) CalcDeadNotCap(nx, ny, other, list);
  }
  return list;
}

void Position::CapStones(const std::vector<Stone>& list) {
  int64_t black = 0;
  int64_t white = 0;
  for (const Stone& stone : list) {
    if (stone.C == Colour::kBlack) ++black;
    if (stone.C == Colour::kWhite) ++white;
    SetPosition(stone.X, stone.Y, Empty);
  }
  black_cap_ += white;
  white_cap_ += black;
}

void Position::ResetKO(int32_t x, int32_t y, int32_t c) {
  // The recorded colour is the side that lost the stone. Its move elsewhere, a pass included,
  // lifts the ban; the other side's moves leave the record alone.
  if (c == RecordValue(his_node_.C) && (x != his_node_.X || y != his_node_.Y)) his_node_ = Stone{};
}

bool Position::CheckKO(int32_t x, int32_t y, int32_t c, int deadcount) const {
  return !(x == his_node_.X && y == his_node_.Y && c == RecordValue(his_node_.C) && deadcount == 1);
}

std::pair<bool, int> Position::Play(int32_t x, int32_t y, int32_t c) {
  return PlaceStone(x, y, c, true);
}

std::pair<bool, int> Position::Move(int32_t x, int32_t y, int32_t c) {
  return PlaceStone(x, y, c, false);
}

// Works in place: the stone goes down, dead neighbours come off, and a suicide is taken back, so
// no copy of the board is needed.
std::pair<bool, int> Position::PlaceStone(int32_t x, int32_t y, int32_t c, bool refuse_suicide) {
  if (c != B && c != W) return {false, 0};
  if (x < 0 || y < 0) {
    ResetKO(x, y, c);
    return {refuse_suicide, 0};
  }
  if (!OnBoard(x, y)) return {false, 0};
  const int32_t index = GetCoor(x, y);
  const int32_t before = schema_[index];
  schema_[index] = c;
  Stone last;
  const int captured = CaptureAround(index, c, last);
  // Captures come first because a removed stone opens a liberty beside the new one, so suicide is
  // possible only when nothing was captured. The failed walk's chain in walk_ supplies the count
  // returned.
  if (captured == 0 && refuse_suicide && ChainHasNoLiberty(index)) {
    schema_[index] = before;
    return {false, static_cast<int>(walk_.size())};
  }
  (c == B ? black_cap_ : white_cap_) += captured;
  ResetKO(x, y, c);
  // After Black takes a lone white stone at (3, 15) the record is that point with White, and
  // CheckKO refuses White there if it would capture one stone.
  if (captured == 1) his_node_ = last;
  return {refuse_suicide || captured > 0, captured};
}

}  // namespace orvex::sgf
