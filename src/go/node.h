#pragma once

// A node of a game record: one move (or none), setup stones and other properties, and the
// variations below it; and the pool that owns every node of a record.

#include <cstddef>
#include <cstdint>
#include <iterator>
#include <map>
#include <string>
#include <vector>

#include "go/point.h"

namespace orvex::sgf {

struct Node;

/// The children of a node in the order they were added, linked through the children themselves:
/// adding one allocates nothing. Holds references only; the record's NodePool owns the nodes.
class ChildList {
 public:
  class Iterator {
   public:
    using iterator_category = std::forward_iterator_tag;
    using value_type = Node*;
    using difference_type = std::ptrdiff_t;
    using pointer = Node* const*;
    using reference = Node*;

    Iterator() = default;
    explicit Iterator(Node* node) : node_(node) {}
    Node* operator*() const { return node_; }
    Iterator& operator++();
    Iterator operator++(int) {
      Iterator before = *this;
      ++*this;
      return before;
    }
    friend bool operator==(const Iterator&, const Iterator&) = default;

   private:
    Node* node_ = nullptr;
  };

  Iterator begin() const { return Iterator(first_); }
  Iterator end() const { return Iterator(); }
  size_t size() const { return size_; }
  bool empty() const { return size_ == 0; }
  /// The first child (the main line); nullptr when there is none.
  Node* front() const { return first_; }

 private:
  friend struct Node;
  void Append(Node* child);

  Node* first_ = nullptr;
  Node* last_ = nullptr;
  size_t size_ = 0;
};

class NodePool;

/// One node of a record. Its move is the Stone part (C empty for a node without a move). The
/// record's NodePool owns every node; Childrens and Parent are plain references.
struct Node : Stone {
  Node() = default;
  Node(const Node&) = delete;
  Node& operator=(const Node&) = delete;

  Node* Parent = nullptr;
  /// The nodes below, in the order they were added; the first is the main line.
  ChildList Childrens;
  /// Setup stones placed at this node (AB, AW).
  std::vector<Stone> Steup;
  /// Index of the child that GoTo follows.
  int64_t LastSelect = 0;
  /// Other properties by identifier, each with its values (only the annotation operations fill
  /// it). Written in ascending order of identifier.
  std::map<std::string, std::vector<std::string>> Info;

  /// Appends a new empty child, made in `pool` (the record's), as the new last child and
  /// returns it.
  Node* AppendChild(NodePool& pool);
  void AddSetup(const Stone& stone) { Steup.push_back(stone); }
  /// Child i, or nullptr when there is none. Walks the children before it.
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

 private:
  friend class ChildList;
  Node* next_sibling_ = nullptr;
};

inline ChildList::Iterator& ChildList::Iterator::operator++() {
  node_ = node_->next_sibling_;
  return *this;
}

/// Owns the nodes of one record and frees them all at once. Nodes are made in blocks, so a
/// record of n nodes costs a few allocations rather than n, and freeing it walks no tree (a
/// record of any length is dropped without recursion). Nodes never move: a pool moved into
/// another record keeps every reference valid.
class NodePool {
 public:
  NodePool() = default;
  /// A pool whose first block holds `first_block` nodes.
  explicit NodePool(size_t first_block);
  NodePool(const NodePool&) = delete;
  NodePool& operator=(const NodePool&) = delete;
  NodePool(NodePool&& other) noexcept;
  NodePool& operator=(NodePool&& other) noexcept;
  ~NodePool();

  /// A node with no move, no parent, no children, no setup stones and no properties.
  Node* NewNode();

 private:
  struct Block {
    Node* nodes;
    size_t used;
    size_t capacity;
  };

  void AddBlock(size_t capacity);
  void Release() noexcept;

  std::vector<Block> blocks_;
};

}  // namespace orvex::sgf
