#pragma once

// Helpers of the record tests: board diagrams (one string per row from the top, "X" black, "O"
// white, "." empty) and a one-line description of a node tree.

#include <string>
#include <vector>

#include "go/node.h"
#include "go/position.h"

namespace orvex::sgf::testing {

inline Position BoardFrom(const std::vector<std::string>& rows) {
  Position position(static_cast<int32_t>(rows.size()));
  for (int32_t y = 0; y < position.Size(); ++y) {
    for (int32_t x = 0; x < position.Size(); ++x) {
      char cell = rows[y][x];
      position.SetPosition(x, y, cell == 'X' ? B : cell == 'O' ? W : Empty);
    }
  }
  return position;
}

inline std::vector<std::string> Diagram(const Position& position) {
  std::vector<std::string> rows(position.Size(), std::string(position.Size(), '.'));
  for (int32_t y = 0; y < position.Size(); ++y) {
    for (int32_t x = 0; x < position.Size(); ++x) {
      int32_t colour = position.GetPosition(x, y);
      rows[y][x] = colour == B ? 'X' : colour == W ? 'O' : '.';
    }
  }
  return rows;
}

inline std::string DescribeStone(const Stone& stone) {
  std::string colour = stone.C == Colour::kBlack ? "B" : stone.C == Colour::kWhite ? "W" : "?";
  return colour + std::to_string(stone.X) + "," + std::to_string(stone.Y);
}

/// A node as "move{setup stones}[child|child]", the move "-" when there is none: the tree of
/// (;AB[aa];B[bb](;W[cc])(;W[dd])) reads "-{B0,0}[B1,1[W2,2|W3,3]]".
inline std::string Describe(const Node& node) {
  std::string text = node.C == std::nullopt ? "-" : DescribeStone(node);
  if (!node.Steup.empty()) {
    text += "{";
    for (const Stone& stone : node.Steup)
      text += (text.back() == '{' ? "" : " ") + DescribeStone(stone);
    text += "}";
  }
  if (!node.Childrens.empty()) {
    text += "[";
    for (const Node* child : node.Childrens) {
      if (text.back() != '[') text += "|";
      text += Describe(*child);
    }
    text += "]";
  }
  return text;
}

}  // namespace orvex::sgf::testing
