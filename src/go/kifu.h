#pragma once

// The game record: a tree of nodes, the current node and the board at it.

#include <cstdint>
#include <string>
#include <utility>
#include <vector>

#include "go/colour.h"
#include "go/node.h"
#include "go/position.h"

namespace orvex::sgf {

/// Plays `move` on `board` unless the record's rules refuse it (see Kifu::Play); false, with
/// `board` unchanged, when they do.
bool PlayIfLegal(Position& board, const Stone& move);

/// A game record. Built by ParseSgf; positioned with GoTo or Last before Play or ToCurSgf; grown
/// one move at a time with Play. It owns every node and never removes one.
///
/// Not thread-safe: a record is used by one thread at a time (the play client's game record lives
/// on its game-state worker, and readers elsewhere get copies).
class Kifu {
 public:
  Kifu();
  /// A record with room for `nodes_expected` nodes, the root included, in one block.
  explicit Kifu(size_t nodes_expected);

  /// The board size, komi and handicap: the first SZ, KM and HA read, or what the record's
  /// maker sets.
  int32_t Size() const { return size_; }
  void SetSize(int32_t size) { size_ = size; }
  float Komi() const { return komi_; }
  void SetKomi(float komi) { komi_ = komi; }
  int64_t Handicap() const { return handicap_; }
  void SetHandicap(int64_t handicap) { handicap_ = handicap; }
  /// Colour to move after the current node.
  Colour CurColor() const { return cur_color_; }
  /// The SGF text the record was read from.
  const std::string& SgfStr() const { return sgf_str_; }
  void SetSgfStr(std::string text) { sgf_str_ = std::move(text); }
  /// Stones put into the record: every move and setup value read, plus every move played. The
  /// step limit of GoTo.
  int64_t NodeCount() const { return node_count_; }
  /// Counts one more stone read into the record.
  void CountNode() { ++node_count_; }
  /// The board at the current node.
  const Position& CurPos() const { return cur_pos_; }
  /// The step count GoTo was last asked for, after clamping.
  int64_t CurPath() const { return cur_path_; }
  Node* Root() { return root_; }
  const Node* Root() const { return root_; }
  /// The current node; nullptr until GoTo or Last has run.
  Node* CurNode() { return cur_node_; }
  const Node* CurNode() const { return cur_node_; }
  /// Makes `node`, a node of this record, current without touching the board: for a record
  /// built node by node and only written out.
  void SetCurNode(Node* node) { cur_node_ = node; }
  /// A new empty node of this record appended as the last child of `parent`.
  Node* AppendChild(Node& parent) { return parent.AppendChild(nodes_); }

  /// Rebuilds the board `steps` nodes down from the root along each node's LastSelect child
  /// (-1 or more than NodeCount: to the end) and makes that node current. A node without a move
  /// is stepped over without touching the board.
  const Position& GoTo(int64_t steps);
  /// GoTo(-1): the end of the line.
  const Position& Last();
  /// Adds a move (X, Y, C of `move`) below the current node and makes it current. Refuses, with
  /// no change, an occupied or off-board point, the immediate retake of a single captured stone
  /// that would capture exactly one stone back (ko), suicide, and a record not yet positioned.
  bool Play(const Stone& move);

  /// The number of moves, passes included, on the line from the root to the current node.
  int64_t MovesToCurrentNode() const;
  /// Those moves, in the order played.
  const std::vector<Stone>& MovesToCurrent() const;

  /// The line from the root to the current node as one SGF game without variations.
  std::string ToCurSgf() const;
  /// `text` followed by the node's other properties.
  std::string WriteInfo(const Node& node, std::string text) const;
  /// The whole tree with its variations.
  std::string ToSgf() const;
  /// `text` followed by `node` and everything below it.
  std::string WriteNode(const Node& node, std::string text) const;
  /// `text` followed by `node` and everything below it as a parenthesised variation.
  std::string WriteVarian(const Node& node, std::string text) const;
  /// The current line, moves and root setup stones only.
  std::string ToCleanSgf() const;
  /// One SGF text per leaf of the tree, moves and root setup stones only, depth first.
  std::vector<std::string> GetCleanSgf() const;
  /// The step of GetCleanSgf: appends to `list` one text per leaf below `node`.
  std::vector<std::string> ForChildrens(const Node& node, const std::string& text,
                                        std::vector<std::string> list) const;

 private:
  std::string Head() const;
  // The colour to move after `move`: the other one.
  void TurnAfter(const Stone& move);

  // Owns every node of the record.
  NodePool nodes_;
  Node* root_ = nullptr;
  int32_t size_ = 19;
  int64_t handicap_ = 0;
  float komi_ = 7.5f;
  Colour cur_color_ = Colour::kBlack;
  std::string sgf_str_;
  int64_t node_count_ = 0;
  Position cur_pos_;
  int64_t cur_path_ = 0;
  Node* cur_node_ = nullptr;
  // The moves from the root to line_end_. A game in progress reads its line after every move;
  // Play extends it, so that costs nothing per move. Rebuilt on the next read once the current
  // node moved any other way.
  mutable std::vector<Stone> line_;
  mutable const Node* line_end_ = nullptr;
};

}  // namespace orvex::sgf
