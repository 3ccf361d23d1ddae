/*
 * Builds and frees the tree of record nodes and turns a node's move into SGF text, with each
 * parent owning its children while a child only points back.
 */
#include "gtp/sgf/node.h"

#include "gtp/sgf/colour.h"

namespace orvex::sgf {

Node::~Node() {
  std::vector<std::unique_ptr<Node>> pending = std::move(Childrens);
  while (!pending.empty()) {
    std::unique_ptr<Node> node = std::move(pending.back());
    pending.pop_back();
    // Taking the children out before `node` is freed leaves its own destructor nothing to walk, so
    // the call depth stays the same however long the record is.
    for (auto& child : node->Childrens) pending.push_back(std::move(child));
    node->Childrens.clear();
  }
}

std::unique_ptr<Node> NewNode() { return std::make_unique<Node>(); }

Node* Node::AppendChild() {
  Childrens.push_back(NewNode());
  Node* child = Childrens.back().get();
  child->Parent = this;
  return child;
}

Node* Node::GetChild(int64_t i) const {
  // The sign is tested before the cast, since -1 as size_t would become a huge index.
  if (i < 0 || i >= static_cast<int64_t>(Childrens.size())) return nullptr;
  return Childrens[static_cast<size_t>(i)].get();
}

std::string Node::GetSgfMove() const {
  const std::optional<Colour> colour = ColourOfRecord(C);
  if (!colour) return "";
  std::string move = ";";
  move += SgfLetter(*colour);
  move += CoorToStr(X, Y);
  return move;
}

void Node::AddInfo(const std::string& k, const std::string& v) { Info[k].push_back(v); }

void Node::AddComment(const std::string& v) {
  std::vector<std::string>& comment = Info["C"];
  if (comment.empty()) {
    comment.push_back(v);
  } else {
    // Adding "a" and then "b" leaves the single value "a b".
    comment.front() += " " + v;
  }
}

void Node::AddTR() { AddInfo("TR", PointToStr(X, Y)); }

std::string Node::GetColor() const {
  const std::optional<Colour> colour = ColourOfRecord(C);
  return colour ? std::string(SgfLetter(*colour)) : "";
}

}  // namespace orvex::sgf
