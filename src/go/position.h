#pragma once

// The board at one moment of a game: colour of every point, capture counts and the ko record,
// with the capture, suicide and ko rules of Go.

#include <cstdint>
#include <functional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "go/point.h"

namespace orvex::sgf {

/// A board position. Knows captures and suicide and keeps a one-stone ko record; it does not
/// know whose turn it is, and it does not refuse occupied points or ko retakes itself (the game
/// record does that before calling Play).
///
/// Points: (X, Y) with 0 <= X, Y < Size is on the board. A point with a negative coordinate acts
/// as a pass (nothing is placed); a point at or beyond Size is refused without change. Colours
/// other than B and W are refused by Play and Move.
///
/// Walks over chains and regions reuse scratch buffers owned by the position, so they never
/// allocate; a position is used by one thread at a time.
class Position {
 public:
  /// An empty board of size x size points, no captures and no ko record.
  explicit Position(int32_t size = 0);

  /// Colour of every point; the point (X, Y) is element X * Size() + Y.
  const std::vector<int32_t>& Schema() const { return schema_; }
  int32_t Size() const { return size_; }
  /// White stones removed by black's moves.
  int64_t BlackCap() const { return black_cap_; }
  /// Black stones removed by white's moves.
  int64_t WhiteCap() const { return white_cap_; }
  /// The single stone captured by the most recent move that captured exactly one stone; all zero
  /// when there is none.
  const Stone& HisNode() const { return his_node_; }

  /// Colour at (x, y); 0 for a point off the board.
  int32_t GetPosition(int32_t x, int32_t y) const;
  /// Sets the colour at (x, y); points off the board are ignored.
  void SetPosition(int32_t x, int32_t y, int32_t c);
  /// An independent copy.
  Position Clone() const { return *this; }

  /// Marks on `scratch` the chain of colour c through (x, y) with c, depth first (up, left, down,
  /// right), stopping at the first liberty found, which it marks with 3. Reads this position only.
  Position& FindAreaByC(Position& scratch, int32_t x, int32_t y, int32_t c) const;
  /// When the chain of colour c through (x, y) has no liberty: removes it and appends its stones
  /// (X-major order) to `list`.
  std::vector<Stone>& CalcDeadNotCap(int32_t x, int32_t y, int32_t c, std::vector<Stone>& list);
  /// Removes and lists the chains of the other colour next to (x, y) that have no liberty, in the
  /// order up, left, down, right; a chain touching two sides is listed once.
  std::vector<Stone> CheckDead(int32_t x, int32_t y, int32_t c);
  /// Empties the listed points and adds the stones to the capture counts.
  void CapStones(const std::vector<Stone>& list);
  /// Forgets the ko record when colour c plays anywhere but the recorded point.
  void ResetKO(int32_t x, int32_t y, int32_t c);
  /// False when (x, y, c) is the ko record and deadcount is 1: the immediate retake.
  bool CheckKO(int32_t x, int32_t y, int32_t c, int deadcount) const;

  /// A new move: captures, then refuses suicide. Returns (legal, stones captured), or for a
  /// suicide (false, stones of the chain that would die) with the position unchanged.
  std::pair<bool, int> Play(int32_t x, int32_t y, int32_t c);
  /// A stored move: captures, no suicide test. Returns (something captured, stones captured).
  std::pair<bool, int> Move(int32_t x, int32_t y, int32_t c);

  /// The board drawn for the console, exactly as PrintBoard writes it.
  std::string BoardText() const;
  /// Writes BoardText() in one write to `write`; the list returned is always empty.
  std::vector<std::string> PrintBoard(const std::function<void(std::string_view)>& write) const;
  /// Writes BoardText() in one write to standard output.
  std::vector<std::string> PrintBoard() const;

  // Area counting and set-up.

  /// The existing neighbours of (x, y) (only X and Y set), in the order up, left, down, right.
  std::vector<Stone> Neighbar4(int32_t x, int32_t y) const;
  /// The cell index of (x, y): x * Size + y.
  int32_t GetCoor(int32_t x, int32_t y) const { return x * size_ + y; }
  /// Fills every empty region bordered by stones of one colour only with that colour.
  void ResetEmptyAreaToC();
  /// Turns each listed stone into the other colour, counting it as captured.
  void SetDead(const std::vector<Stone>& list);
  /// Gives each listed point colour `color`, counting stones of the other colour as captured.
  void SetColor(const std::vector<Stone>& list, int32_t color);
  /// The two-letter SGF points of the black and of the white stones, X-major.
  std::pair<std::vector<std::string>, std::vector<std::string>> GetStones() const;
  /// Puts black stones on the ":"-separated two-letter points of b and white ones on those of w;
  /// pieces (trimmed of white space) of another length are skipped.
  void SetBoardPos(std::string_view b, std::string_view w);

 private:
  bool OnBoard(int32_t x, int32_t y) const { return x >= 0 && y >= 0 && x < size_ && y < size_; }
  // The cell indices next to `index` in the order up, left, down, right; returns their number.
  int NeighbourCells(int32_t index, int32_t (&out)[4]) const;
  // Starts a new walk: every cell counts as unvisited afterwards.
  void BeginWalk() const;
  bool Visit(int32_t index) const;
  // Collects the chain through `index` into walk_; false as soon as a liberty is found.
  bool ChainHasNoLiberty(int32_t index) const;
  // Removes the chain through `index` when it has no liberty; returns how many stones went.
  int RemoveIfDead(int32_t index);
  // Captures the dead chains of the other colour next to `index`; returns how many stones went
  // and records the last stone removed in `last`.
  int CaptureAround(int32_t index, int32_t c, Stone& last);
  std::pair<bool, int> PlaceStone(int32_t x, int32_t y, int32_t c, bool refuse_suicide);
  void FindAreaByCFrom(Position& scratch, int32_t x, int32_t y, int32_t c) const;
  // Collects the unvisited empty region through `index` into walk_ and returns its owner: 0 when
  // it touches no stone, the colour when it touches stones of one colour, 5 when of both.
  int32_t calcMyArea(int32_t index) const;
  // Gives the region collected by calcMyArea the colour `owner` when that is B or W.
  void FillRegion(int32_t owner);
  void checkEmptyArea(int32_t x, int32_t y);

  std::vector<int32_t> schema_;
  int32_t size_ = 0;
  int64_t black_cap_ = 0;
  int64_t white_cap_ = 0;
  Stone his_node_;

  // Scratch of the walks: a cell is visited when its mark equals the current epoch.
  mutable std::vector<uint32_t> mark_;
  mutable uint32_t epoch_ = 0;
  mutable std::vector<int32_t> walk_;
};

/// An empty board of size x size.
inline Position NewPosition(int32_t size) { return Position(size); }

}  // namespace orvex::sgf
