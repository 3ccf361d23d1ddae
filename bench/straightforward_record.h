/*
 * Reads SGF text into a tree of nodes and plays Go on a plain array board, with captures, suicide
 * and ko. PlainParseSgf only builds the tree; Last then replays its first-child line into CurPos
 * and sets CurNode, which is null until then, so it has to run before Play. Play appends a node
 * only once the board has accepted the move. Colours are 1 for black, -1 for white and 0 for
 * empty, and a pass has negative coordinates.
 */
#pragma once

// The record as its rules are first described, kept as the baseline of the benchmarks: every
// move copies the board, every chain walk makes a fresh scratch board and scans it whole, and the
// reader compiles its patterns on every call.

#include <re2/re2.h>

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

namespace orvex::bench {

struct PlainStone {
  int32_t X = 0, Y = 0, C = 0;
};

// Schema is indexed by x first: on a 19x19 board the point (3, 4) is element 3 * 19 + 4 = 61.
// Scratch boards share this layout and add the mark 3 for a liberty.
struct PlainPosition {
  explicit PlainPosition(int32_t size) : Schema(size * size, 0), Size(size) {}

  std::vector<int32_t> Schema;
  int32_t Size;
  int64_t BlackCap = 0, WhiteCap = 0;
  PlainStone HisNode;

  // Negative coordinates read as empty, so a pass at (-1, -1) captures nothing and is no suicide;
  // keeping x and y below Size is up to the caller.
  int32_t Get(int32_t x, int32_t y) const { return x < 0 || y < 0 ? 0 : Schema[x * Size + y]; }
  void Set(int32_t x, int32_t y, int32_t c) {
    if (x >= 0 && y >= 0 && x < Size && y < Size) Schema[x * Size + y] = c;
  }

  // Flood-fills the chain of colour c into scratch, leaving a branch at the first liberty it
  // meets. The fill may then be incomplete, which doesn't matter because CalcDeadNotCap drops any
  // area holding a 3; without a 3 the whole chain has been visited.
  void FindAreaByC(PlainPosition& scratch, int32_t x, int32_t y, int32_t c) const {
    if (scratch.Get(x, y) == c || Get(x, y) != c) return;
    scratch.Set(x, y, c);
    const int32_t nx[] = {x, x - 1, x, x + 1};
    const int32_t ny[] = {y - 1, y, y + 1, y};
    const bool exists[] = {y > 0, x > 0, y < Size - 1, x < Size - 1};
    for (int k = 0; k < 4; ++k) {
      if (!exists[k]) continue;
      int32_t v = Get(nx[k], ny[k]);
      if (v == c) {
        FindAreaByC(scratch, nx[k], ny[k], c);
      } else if (v == 0) {
        scratch.Set(nx[k], ny[k], 3);
        return;
      }
    }
  }

  void CalcDeadNotCap(int32_t x, int32_t y, int32_t c, std::vector<PlainStone>& list) {
    PlainPosition scratch(Size);
    FindAreaByC(scratch, x, y, c);
    for (int32_t v : scratch.Schema) {
      if (v == 3) return;
    }
    for (int32_t i = 0; i < Size; ++i) {
      for (int32_t j = 0; j < Size; ++j) {
        if (scratch.Get(i, j) == c) {
          Set(i, j, 0);
          list.push_back({i, j, c});
        }
      }
    }
  }

  // Dead chains leave the board as they are found, so a chain touching the move on two sides is
  // listed once: the second side already reads as empty.
  std::vector<PlainStone> CheckDead(int32_t x, int32_t y, int32_t c) {
    int32_t other = c == 1 ? -1 : 1;
    std::vector<PlainStone> list;
    if (y > 0 && Get(x, y - 1) == other) CalcDeadNotCap(x, y - 1, other, list);
    if (x > 0 && Get(x - 1, y) == other) CalcDeadNotCap(x - 1, y, other, list);
    if (y < Size - 1 && Get(x, y + 1) == other) CalcDeadNotCap(x, y + 1, other, list);
    if (x < Size - 1 && Get(x + 1, y) == other) CalcDeadNotCap(x + 1, y, other, list);
    return list;
  }

  void CapStones(const std::vector<PlainStone>& list) {
    int64_t black = 0, white = 0;
    for (const PlainStone& s : list) {
      if (s.C == 1) ++black;
      if (s.C == -1) ++white;
      Set(s.X, s.Y, 0);
    }
    // The counts cross over: two white stones in the list add 2 to BlackCap.
    BlackCap += white;
    WhiteCap += black;
  }

  // After black takes a lone white stone at (3, 4), HisNode bars white from that point; a white
  // move anywhere else, a pass included, lifts the bar.
  void ResetKO(int32_t x, int32_t y, int32_t c) {
    if (c == HisNode.C && (x != HisNode.X || y != HisNode.Y)) HisNode = {};
  }

  // Tries the move on a copy, so a refusal leaves this board unchanged. Captures come first
  // because they give the new stone a liberty; only a move that takes nothing can be suicide.
  bool Play(int32_t x, int32_t y, int32_t c) {
    PlainPosition copy = *this;
    copy.Set(x, y, c);
    std::vector<PlainStone> captured = copy.CheckDead(x, y, c);
    if (!captured.empty()) {
      CapStones(captured);
    } else {
      std::vector<PlainStone> own;
      copy.CalcDeadNotCap(x, y, c, own);
      if (!own.empty()) return false;
    }
    Set(x, y, c);
    ResetKO(x, y, c);
    if (captured.size() == 1) HisNode = captured.front();
    return true;
  }

  // Replays a recorded move with no suicide test, so it can't refuse one.
  void Move(int32_t x, int32_t y, int32_t c) {
    PlainPosition copy = *this;
    copy.Set(x, y, c);
    std::vector<PlainStone> captured = copy.CheckDead(x, y, c);
    Set(x, y, c);
    if (!captured.empty()) CapStones(captured);
    ResetKO(x, y, c);
    if (captured.size() == 1) HisNode = captured.front();
  }
};

struct PlainNode : PlainStone {
  PlainNode* Parent = nullptr;
  std::vector<std::unique_ptr<PlainNode>> Childrens;
  std::vector<PlainStone> Steup;

  PlainNode* AppendChild() {
    Childrens.push_back(std::make_unique<PlainNode>());
    Childrens.back()->Parent = this;
    return Childrens.back().get();
  }
};

struct PlainKifu {
  std::unique_ptr<PlainNode> Root = std::make_unique<PlainNode>();
  int32_t Size = 19;
  int64_t NodeCount = 0;
  int32_t CurColor = 1;
  PlainPosition CurPos{19};
  PlainNode* CurNode = nullptr;

  // NodeCount caps the walk. For "(;SZ[19])" it is 0, so the loop is skipped and the result is an
  // empty board with CurNode at the root, ready for Play.
  void Last() {
    PlainPosition pos(Size);
    int64_t steps = NodeCount;
    PlainNode* temp = Root.get();
    CurNode = temp;
    for (int64_t i = 0; i < steps; ++i) {
      for (const PlainStone& s : temp->Steup) pos.Set(s.X, s.Y, s.C);
      if (temp->Childrens.empty()) break;
      temp = temp->Childrens.front().get();
      pos.Move(temp->X, temp->Y, temp->C);
      CurNode = temp;
      CurColor = -temp->C;
    }
    CurPos = pos;
  }

  bool Play(const PlainStone& move) {
    if (CurPos.Get(move.X, move.Y) != 0) return false;
    const PlainStone& ko = CurPos.HisNode;
    if (move.X == ko.X && move.Y == ko.Y && move.C == ko.C) return false;
    if (!CurPos.Play(move.X, move.Y, move.C)) return false;
    PlainNode* node = CurNode->AppendChild();
    node->X = move.X;
    node->Y = move.Y;
    node->C = move.C;
    CurNode = node;
    CurColor = -move.C;
    ++NodeCount;
    return true;
  }
};

// The pattern must consume at least one character: an empty match would leave pos where it was and
// the loop would never end.
inline std::vector<std::string> AllMatches(const RE2& pattern, const std::string& text) {
  std::vector<std::string> matches;
  re2::StringPiece input(text);
  re2::StringPiece match;
  size_t pos = 0;
  while (pos < text.size() && pattern.Match(input, pos, text.size(), RE2::UNANCHORED, &match, 1)) {
    matches.emplace_back(match.data(), match.size());
    pos = static_cast<size_t>(match.data() - text.data()) + match.size();
  }
  return matches;
}

inline PlainKifu PlainParseSgf(const std::string& text) {
  PlainKifu kifu;
  RE2 reg_seq(R"re(\(|\)|(;(\s*[A-Z]+\s*((\[\])|(\[(.|\s)*?([^\\]\])))+)*))re", RE2::Latin1);
  RE2 reg_node(R"re([A-Z]+\s*((\[\])|(\[(.|\s)*?([^\\]\])))+)re", RE2::Latin1);
  RE2 reg_indent(R"re([A-Z]+)re", RE2::Latin1);
  RE2 reg_props(R"re((\[\])|(\[(.|\s)*?([^\\]\])))re", RE2::Latin1);
  RE2 reg_re(R"re(\\!\\)re", RE2::Latin1);
  PlainNode* node = nullptr;
  std::vector<PlainNode*> stack;
  for (const std::string& piece : AllMatches(reg_seq, text)) {
    if (piece == "(") {
      // Remembers where a variation branches off, so the matching ")" can return there. In
      // "(;SZ[19](;B[aa])(;B[bb]))" both moves become children of the root.
      stack.push_back(node);
    } else if (piece == ")") {
      if (stack.empty()) continue;
      node = stack.back();
      if (stack.size() > 1) stack.pop_back();
    } else {
      node = node == nullptr ? kifu.Root.get() : node->AppendChild();
      for (const std::string& prop : AllMatches(reg_node, piece)) {
        std::string ident = AllMatches(reg_indent, prop).front();
        std::vector<std::string> values = AllMatches(reg_props, prop);
        for (std::string& value : values) {
          value = value.substr(1, value.size() - 2);
          RE2::GlobalReplace(&value, reg_re, "");
        }
        if (ident == "B" || ident == "W" || ident == "AB" || ident == "AW") {
          for (const std::string& value : values) {
            int32_t colour = ident == "B" || ident == "AB" ? 1 : -1;
            PlainStone stone{-1, -1, colour};
            // "pd" becomes (15, 3). An empty value is a pass, and so is "tt" up to size 19, where
            // it would otherwise give (19, 19), off the board.
            if (!value.empty() && !(kifu.Size <= 19 && value == "tt")) {
              stone = {value[0] - 97, value[1] - 97, colour};
            }
            if (ident.size() == 2) {
              node->Steup.push_back(stone);
            } else {
              node->X = stone.X;
              node->Y = stone.Y;
              node->C = stone.C;
            }
            // Counts stones, not nodes: AB with two points adds 2.
            ++kifu.NodeCount;
          }
        } else if (ident == "SZ") {
          kifu.Size = std::stoi(values.front());
        }
      }
    }
  }
  return kifu;
}

}  // namespace orvex::bench
