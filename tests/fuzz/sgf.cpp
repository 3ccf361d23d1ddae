// The SGF reader on any bytes, then the record at the end of its line and every writer on it.
//
// What must hold besides surviving: the parser fills no other properties, so the current line and
// its clean form are one text, and a line that ends at a leaf is the first clean line when the
// root carries no move (the clean lines leave the root's move out). Where every
// stone is a point the writer can spell (two letters a..z, or a pass), text the writer wrote
// reads back to a record that writes the same text, and a record with no moveless node below the
// root reads back from its own text unchanged. Where moreover every stone of the line is on the
// board, setup stones sit only on the root and the root carries no move (GoTo never plays it), the
// line written by ToCurSgf replays to the same board.

#include <string>
#include <vector>

#include "fuzz_target.h"
#include "go/kifu.h"
#include "go/sgf_reader.h"

namespace orvex::fuzz {

namespace {

using sgf::Kifu;
using sgf::Node;
using sgf::Stone;

bool IsPass(const Stone& stone) { return stone.X == -1 && stone.Y == -1; }

// Letters a..z; on boards up to 19 "tt" reads as a pass, so the point (19, 19) cannot be written.
bool Spellable(const Stone& stone, int32_t size) {
  auto letter = [](int32_t v) { return v >= 0 && v < 26; };
  bool reads_as_pass = size <= 19 && stone.X == 19 && stone.Y == 19;
  return IsPass(stone) || (letter(stone.X) && letter(stone.Y) && !reads_as_pass);
}

bool OnBoard(const Stone& stone, int32_t size) {
  return stone.X >= 0 && stone.Y >= 0 && stone.X < size && stone.Y < size;
}

struct TreeShape {
  bool spellable = true;
  bool moveless_below_root = false;
  bool setup_below_root = false;
};

// One walk over the tree without recursion: a line of any length is only a long chain of nodes.
TreeShape ShapeOf(const Kifu& kifu) {
  TreeShape shape;
  std::vector<const Node*> pending = {kifu.Root()};
  while (!pending.empty()) {
    const Node* node = pending.back();
    pending.pop_back();
    const bool is_root = node == kifu.Root();
    if (node->C.has_value()) shape.spellable &= Spellable(*node, kifu.Size());
    for (const Stone& stone : node->Steup) shape.spellable &= Spellable(stone, kifu.Size());
    shape.moveless_below_root |= !is_root && !node->C;
    shape.setup_below_root |= !is_root && !node->Steup.empty();
    for (const Node* child : node->Childrens) pending.push_back(child);
  }
  return shape;
}

// Every move of the line to the current node is on the board or, where "tt" still reads as a
// pass, a pass; every setup stone of the root is on the board.
bool LineReplays(const Kifu& kifu) {
  if (kifu.Root()->C.has_value()) return false;
  for (const Stone& stone : kifu.Root()->Steup) {
    if (!OnBoard(stone, kifu.Size())) return false;
  }
  for (const Node* node = kifu.CurNode(); node != kifu.Root(); node = node->Parent) {
    if (!node->C) continue;
    if (!OnBoard(*node, kifu.Size()) && !(IsPass(*node) && kifu.Size() <= 19)) return false;
  }
  return true;
}

void CheckWrittenTree(const Kifu& kifu, const TreeShape& shape) {
  const std::string written = kifu.ToSgf();
  const std::string rewritten = sgf::ParseSgf(written).ToSgf();
  if (!shape.moveless_below_root) {
    Require(rewritten == written, "a record reads back from its own text unchanged");
  }
  Require(sgf::ParseSgf(rewritten).ToSgf() == rewritten, "written text is read and written alike");
}

void CheckWrittenLines(const Kifu& kifu) {
  for (const std::string& line : kifu.GetCleanSgf()) {
    Kifu again = sgf::ParseSgf(line);
    again.Last();
    Require(again.ToCleanSgf() == line, "a clean line reads back to the same line");
  }
}

void CheckReplay(const Kifu& kifu) {
  Kifu replayed = sgf::ParseSgf(kifu.ToCurSgf());
  replayed.Last();
  Require(replayed.CurPos().Schema() == kifu.CurPos().Schema(),
          "the written line replays to the board");
  Require(replayed.CurPos().BlackCap() == kifu.CurPos().BlackCap() &&
              replayed.CurPos().WhiteCap() == kifu.CurPos().WhiteCap(),
          "the written line replays to the captures");
  Require(replayed.MovesToCurrentNode() == kifu.MovesToCurrentNode(),
          "the written line holds every move");
}

}  // namespace

void FuzzOneInput(std::string_view input) {
  Kifu kifu = sgf::ParseSgf(input);
  kifu.Last();
  const std::string line = kifu.ToCurSgf();
  Require(line == kifu.ToCleanSgf(), "a record read from SGF has no other properties to write");
  const std::vector<std::string> clean_lines = kifu.GetCleanSgf();
  if (kifu.CurNode()->Childrens.empty() && !kifu.Root()->C) {
    Require(!clean_lines.empty() && clean_lines.front() == line,
            "the line to a leaf is the first clean line");
  }
  const TreeShape shape = ShapeOf(kifu);
  if (!shape.spellable) return;
  CheckWrittenTree(kifu, shape);
  CheckWrittenLines(kifu);
  if (!shape.setup_below_root && LineReplays(kifu)) CheckReplay(kifu);
}

}  // namespace orvex::fuzz
