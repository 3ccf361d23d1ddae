/*
 * Steps through the tree of moves and extends it while a board follows along. GoTo replays stored
 * moves from the root on a fresh board; Play tests a new move with PlayIfLegal, then appends a
 * node and makes it current. Play refuses until a current node is set.
 */
#include "go/kifu.h"

#include <algorithm>

namespace orvex::sgf {

Kifu::Kifu() : root_(nodes_.NewNode()) {}

Kifu::Kifu(size_t nodes_expected) : nodes_(nodes_expected), root_(nodes_.NewNode()) {}

const Position& Kifu::GoTo(int64_t steps) {
  if (steps > node_count_ || steps == -1) steps = node_count_;
  cur_pos_ = Position(size_);
  Node* node = root_;
  cur_node_ = node;
  for (int64_t i = 0; i < steps; ++i) {
    // Setup stones are written straight to the cells, and before the child's move, which may
    // capture with or among them.
    for (const Stone& stone : node->Steup)
      cur_pos_.SetPosition(stone.X, stone.Y, RecordValue(stone.C));
    Node* child = node->GetChild(node->LastSelect);
    if (child == nullptr) break;
    node = child;
    cur_node_ = node;
    if (!node->C) continue;
    cur_pos_.Move(node->X, node->Y, RecordValue(*node->C));
    TurnAfter(*node);
  }
  cur_path_ = steps;
  return cur_pos_;
}

void Kifu::TurnAfter(const Stone& move) {
  if (move.C) cur_color_ = Opposite(*move.C);
}

const Position& Kifu::Last() { return GoTo(-1); }

namespace {

// Only a retake that captures exactly one stone repeats the position (a true ko); a retake at
// the ko point that captures more is a legal move, so count what the move would capture there.
int CapturesOfRetake(const Position& board, const Stone& move) {
  // Without a ko the recorded colour is empty, so a coloured move at (0, 0) does not match the
  // default record.
  const Stone& ko = board.HisNode();
  if (move.X != ko.X || move.Y != ko.Y || move.C != ko.C) return 0;
  Position trial = board.Clone();
  return trial.Play(move.X, move.Y, RecordValue(move.C)).second;
}

}  // namespace

bool PlayIfLegal(Position& board, const Stone& move) {
  // A pass and a point beyond the edge both read as Empty here; board.Play then accepts the first
  // and refuses the second.
  if (board.GetPosition(move.X, move.Y) != Empty) return false;
  const int32_t colour = RecordValue(move.C);
  if (!board.CheckKO(move.X, move.Y, colour, CapturesOfRetake(board, move))) return false;
  return board.Play(move.X, move.Y, colour).first;
}

bool Kifu::Play(const Stone& move) {
  if (cur_node_ == nullptr || !PlayIfLegal(cur_pos_, move)) return false;
  Node* node = cur_node_->AppendChild(nodes_);
  node->X = move.X;
  node->Y = move.Y;
  node->C = move.C;
  // The cached line grows only if it ended at the parent; otherwise line_end_ differs from the new
  // node and MovesToCurrent rebuilds it.
  if (line_end_ == cur_node_) {
    line_.push_back(*node);
    line_end_ = node;
  }
  cur_node_ = node;
  TurnAfter(move);
  ++node_count_;
  return true;
}

int64_t Kifu::MovesToCurrentNode() const { return static_cast<int64_t>(MovesToCurrent().size()); }

const std::vector<Stone>& Kifu::MovesToCurrent() const {
  if (line_end_ == cur_node_) return line_;
  line_.clear();
  for (const Node* node = cur_node_; node != nullptr && node != root_; node = node->Parent) {
    if (node->C) line_.push_back(*node);
  }
  std::reverse(line_.begin(), line_.end());
  line_end_ = cur_node_;
  return line_;
}

}  // namespace orvex::sgf
