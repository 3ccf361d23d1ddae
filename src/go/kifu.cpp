#include "go/kifu.h"

#include <algorithm>

namespace orvex::sgf {

Kifu::Kifu() : Root(Nodes.NewNode()) {}

Kifu::Kifu(size_t nodes_expected) : Nodes(nodes_expected), Root(Nodes.NewNode()) {}

const Position& Kifu::GoTo(int64_t steps) {
  if (steps > NodeCount || steps == -1) steps = NodeCount;
  CurPos = Position(Size);
  Node* node = Root;
  CurNode = node;
  for (int64_t i = 0; i < steps; ++i) {
    for (const Stone& stone : node->Steup) CurPos.SetPosition(stone.X, stone.Y, stone.C);
    Node* child = node->GetChild(node->LastSelect);
    if (child == nullptr) break;
    node = child;
    CurNode = node;
    if (node->C == Empty) continue;
    CurPos.Move(node->X, node->Y, node->C);
    TurnAfter(*node);
  }
  CurPath = steps;
  return CurPos;
}

void Kifu::TurnAfter(const Stone& move) {
  if (const std::optional<Colour> colour = ColourOfRecord(move.C)) CurColor = Opposite(*colour);
}

const Position& Kifu::Last() { return GoTo(-1); }

namespace {

// Only a retake that captures exactly one stone repeats the position (a true ko); a retake at
// the ko point that captures more is a legal move, so count what the move would capture there.
int CapturesOfRetake(const Position& board, const Stone& move) {
  const Stone& ko = board.HisNode;
  if (move.X != ko.X || move.Y != ko.Y || move.C != ko.C) return 0;
  Position trial = board.Clone();
  return trial.Play(move.X, move.Y, move.C).second;
}

}  // namespace

bool PlayIfLegal(Position& board, const Stone& move) {
  if (board.GetPosition(move.X, move.Y) != Empty) return false;
  if (!board.CheckKO(move.X, move.Y, move.C, CapturesOfRetake(board, move))) return false;
  return board.Play(move.X, move.Y, move.C).first;
}

bool Kifu::Play(const Stone& move) {
  if (CurNode == nullptr || !PlayIfLegal(CurPos, move)) return false;
  Node* node = CurNode->AppendChild(Nodes);
  node->X = move.X;
  node->Y = move.Y;
  node->C = move.C;
  CurNode = node;
  TurnAfter(move);
  ++NodeCount;
  return true;
}

int64_t Kifu::MovesToCurrentNode() const {
  int64_t moves = 0;
  for (const Node* node = CurNode; node != nullptr && node != Root; node = node->Parent) {
    if (node->C != Empty) ++moves;
  }
  return moves;
}

std::vector<Stone> Kifu::MovesToCurrent() const {
  std::vector<Stone> moves;
  for (const Node* node = CurNode; node != nullptr && node != Root; node = node->Parent) {
    if (node->C != Empty) moves.push_back(*node);
  }
  std::reverse(moves.begin(), moves.end());
  return moves;
}

}  // namespace orvex::sgf
