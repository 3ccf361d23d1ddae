#pragma once

// A node of a game record: one move (or none), setup stones and other properties, and the
// variations below it.

#include <cstdint>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "gtp/sgf/point.h"

namespace orvex::sgf {

/// One node of a record. Its move is the Stone part (C = Empty for a node without a move). A
/// node owns the nodes below it; Parent is a plain back pointer that owns nothing.
struct Node : Stone {
  Node() = default;
  Node(const Node&) = delete;
  Node& operator=(const Node&) = delete;
  /// Frees the subtree without recursion, so a record of any length can be dropped.
  ~Node();

  Node* Parent = nullptr;
  /// The nodes below, in the order they were added; the first is the main line.
  std::vector<std::unique_ptr<Node>> Childrens;
  /// Setup stones placed at this node (AB, AW).
  std::vector<Stone> Steup;
  /// Index of the child that GoTo follows.
  int64_t LastSelect = 0;
  /// Other properties by identifier, each with its values (only the annotation operations fill
  /// it). Written in ascending order of identifier.
  std::map<std::string, std::vector<std::string>> Info;

  /// Appends a new empty child (the new last child) and returns it.
  Node* AppendChild();
  void AddSetup(const Stone& stone) { Steup.push_back(stone); }
  /// Child i, or nullptr when there is none.
  Node* GetChild(int64_t i) const;

  /// The move as the start of an SGF node: ";B[dp]", ";W[tt]" for a pass, "" without a move.
  std::string GetSgfMove() const;
  /// Appends v to the values of identifier k.
  void AddInfo(const std::string& k, const std::string& v);
  /// Grows the node's one comment by a space and v, or starts it with v.
  void AddComment(const std::string& v);
  /// Marks the node's own point with a triangle.
  void AddTR();
  /// "B", "W" or "" for a node without a move.
  std::string GetColor() const;
  int64_t GetXSizeCoor(int32_t size) const { return int64_t{X} * size + Y; }
  int64_t GetYSizeCoor(int32_t size) const { return int64_t{Y} * size + X; }
};

/// A node with no move, no parent, no children, no setup stones and no properties.
std::unique_ptr<Node> NewNode();

}  // namespace orvex::sgf
