#include "go/node.h"

#include <algorithm>
#include <memory>
#include <utility>

#include "go/colour.h"

namespace orvex::sgf {

namespace {

// The first block's size, and the limit of the doubling that follows, for records grown a move
// at a time.
constexpr size_t kFirstBlock = 16;
constexpr size_t kLargestGrownBlock = 1024;

}  // namespace

void ChildList::Append(Node* child) {
  if (last_ == nullptr) {
    first_ = child;
  } else {
    last_->next_sibling_ = child;
  }
  last_ = child;
  ++size_;
}

Node* Node::AppendChild(NodePool& pool) {
  Node* child = pool.NewNode();
  child->Parent = this;
  Childrens.Append(child);
  return child;
}

Node* Node::GetChild(int64_t i) const {
  if (i < 0 || i >= static_cast<int64_t>(Childrens.size())) return nullptr;
  return *std::next(Childrens.begin(), static_cast<std::ptrdiff_t>(i));
}

std::string Node::GetSgfMove() const {
  if (!C) return "";
  std::string move = ";";
  move += SgfLetter(*C);
  move += CoorToStr(X, Y);
  return move;
}

void Node::AddInfo(const std::string& k, const std::string& v) { Info[k].push_back(v); }

void Node::AddComment(const std::string& v) {
  std::vector<std::string>& comment = Info["C"];
  if (comment.empty()) {
    comment.push_back(v);
  } else {
    comment.front() += " " + v;
  }
}

void Node::AddTR() { AddInfo("TR", PointToStr(X, Y)); }

std::string Node::GetColor() const { return C ? std::string(SgfLetter(*C)) : ""; }

NodePool::NodePool(size_t first_block) { AddBlock(std::max(first_block, size_t{1})); }

NodePool::NodePool(NodePool&& other) noexcept : blocks_(std::exchange(other.blocks_, {})) {}

NodePool& NodePool::operator=(NodePool&& other) noexcept {
  if (this != &other) {
    Release();
    blocks_ = std::exchange(other.blocks_, {});
  }
  return *this;
}

NodePool::~NodePool() { Release(); }

Node* NodePool::NewNode() {
  if (blocks_.empty()) {
    AddBlock(kFirstBlock);
  } else if (blocks_.back().used == blocks_.back().capacity) {
    AddBlock(std::min(2 * blocks_.back().capacity, kLargestGrownBlock));
  }
  Block& block = blocks_.back();
  // Default- rather than value-initialised: every member has its initialiser, and value
  // initialisation would clear the whole node first.
  return ::new (static_cast<void*>(block.nodes + block.used++)) Node;
}

void NodePool::AddBlock(size_t capacity) {
  // Room first, so that the block cannot be lost to a failing push_back.
  if (blocks_.size() == blocks_.capacity()) blocks_.reserve(2 * blocks_.size() + 1);
  blocks_.push_back(Block{std::allocator<Node>().allocate(capacity), 0, capacity});
}

void NodePool::Release() noexcept {
  for (Block& block : blocks_) {
    std::destroy_n(block.nodes, block.used);
    std::allocator<Node>().deallocate(block.nodes, block.capacity);
  }
  blocks_.clear();
}

}  // namespace orvex::sgf
